#pragma once

#include <memory>

namespace ruzovired {

class Executor;
class MenuBarModel;
class BreathVisibility;
class LogindBreathVisibilitySource;
class MenuBarModelLabelSource;
class StatusItemController;
class StatusItemLabelBinding;
class SystemTrayStatusItemHost;
class XcbHotKeyRegistrar;

// The status item as the running application has it: the tray host, the controller, the label
// kept in step with the model, the breathing's visibility from logind and the screen saver, and the
// record-now chord. Built once the model exists; destroyed before the model. Main thread only.
class StatusItemLaunch {
  public:
    static std::unique_ptr<StatusItemLaunch> start(MenuBarModel& model,
                                                   std::shared_ptr<Executor> mainExecutor);
    ~StatusItemLaunch();

    // The tray the item lives in, to hear when there is none.
    SystemTrayStatusItemHost& host() const { return *host_; }

  private:
    StatusItemLaunch() = default;

    std::unique_ptr<BreathVisibility> visibility_;
    std::unique_ptr<LogindBreathVisibilitySource> visibilitySource_;
    std::shared_ptr<SystemTrayStatusItemHost> host_;
    std::shared_ptr<StatusItemController> controller_;
    std::shared_ptr<MenuBarModelLabelSource> labelSource_;
    std::unique_ptr<StatusItemLabelBinding> labelBinding_;
};

}  // namespace ruzovired
