/*
 * Pairs the refusal code with the text that what() returns.
 */
#include "updates/UpdaterError.h"

namespace ruzovired {

UpdaterError UpdaterError::checkRefused() {
    return UpdaterError(checkRefusedCode, "a scheduled update check waits for the recording to end");
}

}  // namespace ruzovired
