#pragma once

#include "updates/RelaunchGateDelegate.h"

namespace ruzovired {

// What the client-too-old window asks of the updater: whether a check may start now, whether an
// update session (its window, an install) is already under way, the delegate that collects a
// probe's outcome, and the two checks. Main thread only.
class UpdateProbing {
  public:
    virtual ~UpdateProbing() = default;

    virtual bool canCheckForUpdates() const = 0;
    virtual bool sessionInProgress() const = 0;
    virtual RelaunchGateDelegate& relaunchDelegate() = 0;
    // Finds out whether a newer build exists without showing anything.
    virtual void checkForUpdateInformation() = 0;
    // The check the user started: its result shows in the update window.
    virtual void checkForUpdates() = 0;
};

}  // namespace ruzovired
