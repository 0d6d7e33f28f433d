#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "updates/SoftwareUpdating.h"

namespace ruzovired {

// Test double of the updater as the Software Update pane sees it: a last-check date the test
// sets, the checks asked for counted, the automatic-install flag kept, and a hook told of each
// write of the flag before it is kept. Main thread only.
class RecordingSoftwareUpdater final : public SoftwareUpdating {
  public:
    std::optional<std::chrono::system_clock::time_point> lastUpdateCheckDate() const override {
        return lastCheck;
    }
    void checkForUpdates() override { ++checks; }
    bool automaticallyDownloadsUpdates() const override { return automaticallyDownloads; }
    void setAutomaticallyDownloadsUpdates(bool on) override;

    std::optional<std::chrono::system_clock::time_point> lastCheck;
    int checks = 0;
    bool automaticallyDownloads = false;
    std::function<void(bool)> onFlagWrite;
};

}  // namespace ruzovired
