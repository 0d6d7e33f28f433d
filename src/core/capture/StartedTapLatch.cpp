/*
 * Builds the process-wide latch on first use, which C++ makes thread-safe.
 */
#include "capture/StartedTapLatch.h"

namespace ruzovired {

StartedTapLatch& StartedTapLatch::shared() {
    static StartedTapLatch latch;
    return latch;
}

}  // namespace ruzovired
