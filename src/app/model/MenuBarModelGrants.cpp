#include "capture/permissions/PermissionGrants.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "support/Executor.h"
#include "support/RawValue.h"
#include "support/SystemLog.h"

namespace ruzovired {

void MenuBarModel::openPermissionSettingsFromHalo(HealthReason reason) {
    std::optional<SettingsLauncher> launcher;
    if (reason == HealthReason::micPermissionMissing || reason == HealthReason::audioCapturePermissionMissing)
        launcher = permissionGrants ? permissionGrants->microphoneSettingsLauncher() : std::nullopt;
    if (reason == HealthReason::notificationPermissionMissing)
        launcher = notificationSettingsLauncher;
    if (!launcher) {
        SystemLog("pairing").error("halo: " + std::string(rawValue(reason)) + " has no settings pane");
        return;
    }
    (void)launcher->launch();
}

// The sound server answers at once, but may be slow to reach: asked on a worker, the grants read
// again on the main thread afterwards.
void MenuBarModel::grantMicrophone() {
    if (!permissionGrants)
        return;
    QPointer<MenuBarModel> self(this);
    deps_.background->post([self, grants = *permissionGrants, main = deps_.mainExecutor] {
        const auto route = grants.microphoneRoute();
        if (route.kind() == PermissionGrants::Route::Kind::openSettings && route.launcher()) {
            (void)route.launcher()->launch();
        } else if (route.kind() == PermissionGrants::Route::Kind::prompt) {
            (void)grants.requestMicrophone();
        }
        main->post([self] {
            if (self)
                self->deps_.flows->refreshPermissionGrants();
        });
    });
}

void MenuBarModel::grantSystemAudio(bool openSettingsWhenRefused) {
    if (!permissionGrants)
        return;
    QPointer<MenuBarModel> self(this);
    deps_.background->post(
        [self, grants = *permissionGrants, openSettingsWhenRefused, main = deps_.mainExecutor] {
            const bool granted = grants.requestSystemAudio();
            if (!granted && openSettingsWhenRefused && grants.systemAudioSettingsLauncher())
                (void)grants.systemAudioSettingsLauncher()->launch();
            main->post([self] {
                if (self)
                    self->deps_.flows->refreshPermissionGrants();
            });
        });
}

}  // namespace ruzovired
