#pragma once

#include <memory>

namespace ruzovired {

class MenuBarModel;

// The Settings window's owner: `present` creates the window on the model's requested pane or brings
// the open one forward. One shared instance, installed by the application at launch and used on the
// main thread only; without one nothing opens.
class SettingsSplitWindowController {
  public:
    virtual ~SettingsSplitWindowController() = default;

    virtual void present(MenuBarModel& model) = 0;

    // Null until one is installed.
    static std::shared_ptr<SettingsSplitWindowController> shared();
    static void setShared(std::shared_ptr<SettingsSplitWindowController> controller);
};

}  // namespace ruzovired
