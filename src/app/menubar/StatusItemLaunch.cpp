/*
 * Builds the tray item's objects in the order they need one another and ties them together with
 * signals. The host, the visibility and the chord registrar come first, because the controller's
 * factory and `StatusItemStartup` take them. The label binding comes last: its constructor
 * evaluates at once, so the controller must already be there to receive the first label. After
 * that, labels flow from the model's label source through the binding to the controller.
 */
#include "menubar/StatusItemLaunch.h"

#include <QtDBus/QDBusConnection>

#include "appearance/AppearanceService.h"
#include "configuration/UpdateChannel.h"
#include "halo/avatar/AvatarImageCache.h"
#include "menubar/BreathVisibility.h"
#include "menubar/LogindBreathVisibilitySource.h"
#include "menubar/MenuBarModelLabelSource.h"
#include "menubar/StatusItemLabelBinding.h"
#include "menubar/StatusItemStartup.h"
#include "menubar/SystemTrayStatusItemHost.h"
#include "menubar/TrayStatusItemController.h"
#include "menubar/XcbHotKeyRegistrar.h"
#include "updates/Updater.h"

namespace ruzovired {

// Defined here because `unique_ptr` needs the complete types to delete its members. They go in
// reverse order of declaration: the binding first, then its source, and the visibility last, since
// the controller and the logind source were given it without owning it.
StatusItemLaunch::~StatusItemLaunch() = default;

std::unique_ptr<StatusItemLaunch> StatusItemLaunch::start(MenuBarModel& model,
                                                          std::shared_ptr<Executor> mainExecutor) {
    // The private constructor is out of reach for `std::make_unique`.
    std::unique_ptr<StatusItemLaunch> launch(new StatusItemLaunch);
    launch->visibility_ = std::make_unique<BreathVisibility>();
    launch->host_ = std::make_shared<SystemTrayStatusItemHost>(QDBusConnection::sessionBus());
    const auto clock = [] { return std::chrono::system_clock::now(); };
    TrayStatusItemController::Environment environment{
        launch->host_, launch->visibility_.get(), &AvatarImageCache::shared(), clock,
        [] { return AppearanceService::instance().desktopScheme(); }};
    launch->hotKeys_ = std::make_shared<XcbHotKeyRegistrar>();
    launch->controller_ = StatusItemStartup::start(model, {TrayStatusItemController::factory(environment),
                                                           launch->hotKeys_, std::move(mainExecutor), [] {
                                                               const auto info = Updater::bundleInfo();
                                                               return UpdateChannel::isTestBuild(&info);
                                                           }});
    const auto tray = std::dynamic_pointer_cast<TrayStatusItemController>(launch->controller_);
    // With the controller as the receiver, Qt drops this connection when the controller is
    // destroyed, though the shared service lives on.
    QObject::connect(&AppearanceService::instance(), &AppearanceService::schemeChanged, tray.get(),
                     &TrayStatusItemController::refreshIcon);
    launch->labelSource_ = std::make_shared<MenuBarModelLabelSource>(model);
    launch->labelBinding_ = std::make_unique<StatusItemLabelBinding>(
        launch->labelSource_, clock, &ZoneCalendar::current,
        [weak = std::weak_ptr<TrayStatusItemController>(tray)](const StatusItemLabel& label) {
            // The closure holds the controller weakly, so the binding doesn't keep it alive, and a
            // label that arrives after it is gone is dropped.
            if (const auto shown = weak.lock())
                shown->applyLabel(label);
        });
    QObject::connect(launch->labelSource_.get(), &MenuBarModelLabelSource::changed,
                     launch->labelBinding_.get(), &StatusItemLabelBinding::evaluate);
    return launch;
}

void StatusItemLaunch::standInForIcon(std::function<std::optional<QRect>()> where) {
    // Does nothing when there is no controller or it is of another kind.
    if (const auto tray = std::dynamic_pointer_cast<TrayStatusItemController>(controller_))
        tray->setStandIn(std::move(where));
}

void StatusItemLaunch::watchSession() {
    if (visibilitySource_)
        return;
    visibilitySource_ = std::make_unique<LogindBreathVisibilitySource>(
        *visibility_, QDBusConnection::systemBus(), QDBusConnection::sessionBus());
}

}  // namespace ruzovired
