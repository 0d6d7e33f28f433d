#include "model/SystemNotificationHooks.h"

#include <QPointer>

#include "notifications/DBusNotificationAuthorization.h"
#include "notifications/SystemNotificationPlacer.h"
#include "support/Executor.h"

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

}  // namespace ruzovired
