#pragma once

#include <memory>

#include "model/MenuBarModel.h"
#include "model/notices/NotificationHooks.h"

namespace ruzovired {

class Executor;
class SystemNotificationPlacer;

// The model's notice hooks over the desktop's notification server: press notices through the
// placer's press chain, the authorization read from the server's presence, and every change of the
// server's owner reading it again on the main thread. The hooks keep the placer alive.
NotificationHooks systemNotificationHooks(MenuBarModel& model,
                                          std::shared_ptr<SystemNotificationPlacer> placer,
                                          std::shared_ptr<Executor> mainExecutor);

}  // namespace ruzovired
