#pragma once

#include <optional>
#include <vector>

#include "settings/SettingsPane.h"
#include "settings/SettingsSplitWindowController.h"

namespace ruzovired {

// Test double: records the pane the model requested at each `present`, and whether a window was
// already open then. Main thread only.
class RecordingSettingsWindow final : public SettingsSplitWindowController {
  public:
    struct Presentation {
        std::optional<SettingsPane> pane;
        bool wasOpen = false;
        bool operator==(const Presentation&) const = default;
    };

    std::vector<Presentation> presentations;
    // The pane the open window shows: follows the model's request while open.
    std::optional<SettingsPane> shownPane() const;

    void present(MenuBarModel& model) override;

  private:
    MenuBarModel* model_ = nullptr;
};

}  // namespace ruzovired
