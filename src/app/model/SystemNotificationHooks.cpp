#include "model/SystemNotificationHooks.h"

#include <QPointer>

#include "notifications/DBusNotificationAuthorization.h"
#include "notifications/SystemNotificationPlacer.h"
#include "settings/RuzoviredSettings.h"
#include "settings/UserDefaults.h"
#include "support/Executor.h"
#include "support/SystemLog.h"

namespace ruzovired {

MenuBarModel::NotificationHooks systemNotificationHooks(MenuBarModel& model,
                                                        std::shared_ptr<SystemNotificationPlacer> placer,
                                                        std::shared_ptr<Executor> mainExecutor) {
    auto authorization = std::make_shared<DBusNotificationAuthorization>(placer);
    QPointer<MenuBarModel> self(&model);
    authorization->onServerChanged([self, mainExecutor] {
        mainExecutor->post([self] {
            if (self)
                self->refreshNotificationAuthorization();
        });
    });
    MenuBarModel::NotificationHooks hooks;
    hooks.placeRefusedPressNotice = [placer](const std::string& title, const std::string& sentence) {
        placer->enqueuePress(sentence, title);
    };
    hooks.authorization = std::move(authorization);
    return hooks;
}

// Without a place for the registry no notice could be answered or withdrawn later: notices stay off
// for this run and the health shows the missing permission.
void MenuBarModel::startSystemNotifications() {
    const auto registry = SystemNotificationPlacer::defaultRegistryFile();
    if (!registry) {
        SystemLog("notifications").error("no decision store location — notifications not started");
        applyReason(HealthReason::notificationPermissionMissing, true);
        return;
    }
    auto chimes = [defaults = deps_.defaults] {
        return defaults && RuzoviredSettings::load(*defaults).notifySounds;
    };
    auto placer = std::make_shared<SystemNotificationPlacer>(
        SystemNotificationPlacer::Settings{{}, *registry, std::move(chimes), {}});
    startNotifications(systemNotificationHooks(*this, std::move(placer), deps_.mainExecutor));
}

}  // namespace ruzovired
