#include "capture/permissions/PermissionGrants.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "support/Executor.h"
#include "support/RawValue.h"
#include "support/SystemLog.h"

namespace ruzovired {

void MenuBarModel::openPermissionSettingsFromHalo(HealthReason reason) {
    const auto launcher = HaloMenuStatus::settingsURL(reason, settingsPages());
    if (!launcher) {
        SystemLog("pairing").error("halo: " + std::string(rawValue(reason)) + " has no settings pane");
        return;
    }
    (void)launcher->launch();
}

HaloMenuStatus::SettingsPages MenuBarModel::settingsPages() const {
    return {permissionGrants ? permissionGrants->microphoneSettingsLauncher() : std::nullopt,
            notificationSettingsLauncher};
}

void MenuBarModel::refreshPermissionGrants() {
    if (permissionGrantsRefresh) {
        permissionGrantsRefresh();
    } else {
        deps_.flows->refreshPermissionGrants();
    }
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

// The request is the installed one, else the sound server's, which answers at once.
void MenuBarModel::grantSystemAudio(bool openSettingsWhenRefused) {
    if (!permissionGrants && !systemAudioRequest)
        return;
    std::function<bool()> request = systemAudioRequest;
    if (!request)
        request = [grants = *permissionGrants] { return grants.requestSystemAudio(); };
    std::optional<SettingsLauncher> settings =
        permissionGrants ? permissionGrants->systemAudioSettingsLauncher() : std::nullopt;
    QPointer<MenuBarModel> self(this);
    deps_.background->post([self, request, settings, openSettingsWhenRefused, main = deps_.mainExecutor] {
        const bool granted = request();
        if (!granted && openSettingsWhenRefused && settings)
            (void)settings->launch();
        main->post([self] {
            if (self)
                self->deps_.flows->refreshPermissionGrants();
        });
    });
}

}  // namespace ruzovired
