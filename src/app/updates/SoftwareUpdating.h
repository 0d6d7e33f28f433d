#pragma once

#include <chrono>
#include <optional>

namespace ruzovired {

// What the Settings window's Software Update pane asks of the application's updater: when a check
// last completed without finding a newer build (a failed check or a find leaves it), a check the
// user started, and the flag that downloads and installs updates by themselves (which never skips
// the update's signature check). Main thread only.
class SoftwareUpdating {
  public:
    virtual ~SoftwareUpdating() = default;

    virtual std::optional<std::chrono::system_clock::time_point> lastUpdateCheckDate() const = 0;
    virtual void checkForUpdates() = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;
};

}  // namespace ruzovired
