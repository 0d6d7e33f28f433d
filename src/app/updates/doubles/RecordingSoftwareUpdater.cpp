/*
 * Runs the hook before storing, so it can still read the old flag.
 */
#include "updates/doubles/RecordingSoftwareUpdater.h"

namespace ruzovired {

void RecordingSoftwareUpdater::setAutomaticallyDownloadsUpdates(bool on) {
    if (onFlagWrite) {
        onFlagWrite(on);
    }
    automaticallyDownloads = on;
}

}  // namespace ruzovired
