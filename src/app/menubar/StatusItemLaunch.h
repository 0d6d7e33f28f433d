#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QtCore/QRect>

namespace ruzovired {

class Executor;
class HotKeyRegistrar;
class MenuBarModel;
class BreathVisibility;
class LogindBreathVisibilitySource;
class MenuBarModelLabelSource;
class StatusItemController;
class StatusItemLabelBinding;
class SystemTrayStatusItemHost;

// The status item as the running application has it: the tray host, the controller, the label
// kept in step with the model, the breathing's visibility from logind and the screen saver, and the
// record-now chord. Built once the model exists; destroyed before the model. Main thread only.
// Building it puts the icon in the tray without waiting on the system bus: the breathing follows
// the session only from `watchSession` on, and breathes until then.
class StatusItemLaunch {
  public:
    static std::unique_ptr<StatusItemLaunch> start(MenuBarModel& model,
                                                   std::shared_ptr<Executor> mainExecutor);
    ~StatusItemLaunch();

    // The tray the item lives in, to hear when there is none.
    SystemTrayStatusItemHost& host() const { return *host_; }
    // The record-now chord's registrar, to say where the chord works.
    const HotKeyRegistrar& hotKeys() const { return *hotKeys_; }
    // Hides the breathing while the screen is locked, asleep or under the screen saver, as logind
    // and the session bus tell it. Runs once; later calls do nothing.
    void watchSession();
    // Without a tray, what stands in for the icon: the menu opens beside where it shows.
    void standInForIcon(std::function<std::optional<QRect>()> where);

  private:
    StatusItemLaunch() = default;

    std::unique_ptr<BreathVisibility> visibility_;
    std::unique_ptr<LogindBreathVisibilitySource> visibilitySource_;
    std::shared_ptr<SystemTrayStatusItemHost> host_;
    std::shared_ptr<StatusItemController> controller_;
    // Held here: the chord reaches the application only while its registrar lives.
    std::shared_ptr<HotKeyRegistrar> hotKeys_;
    std::shared_ptr<MenuBarModelLabelSource> labelSource_;
    std::unique_ptr<StatusItemLabelBinding> labelBinding_;
};

}  // namespace ruzovired
