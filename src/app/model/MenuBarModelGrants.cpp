#include "capture/permissions/NotificationAuthorizationSource.h"
#include "capture/permissions/PermissionGrants.h"
#include "capture/permissions/PermissionInspector.h"
#include "diagnostics/LogEvent.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "support/Executor.h"
#include "support/RawValue.h"
#include "support/SystemLog.h"

namespace ruzovired {
namespace {

// The grants as one worker read them.
struct GrantsRead {
    bool microphone = false;
    bool callAudio = false;
    AudioCaptureAuthorization callAudioAuthorization = AudioCaptureAuthorization::unknown;
    // Nothing: notices cannot be placed yet, so their grant is left as it is.
    std::optional<bool> notifications;
};

GrantsRead readGrants(const PermissionInspector* inspector,
                      const std::shared_ptr<NotificationAuthorizationSource>& notifications,
                      bool noticesPlaceable) {
    GrantsRead read;
    if (inspector) {
        read.microphone = inspector->micGranted();
        read.callAudio = inspector->audioCaptureGranted();
        read.callAudioAuthorization = inspector->audioCaptureAuthorization();
    }
    if (noticesPlaceable)
        read.notifications = notifications && notifications->notificationAuthorization() ==
                                                  NotificationAuthorizationState::granted;
    return read;
}

// A changed grant syncs the onboarding through its change observer; an unchanged one is synced
// here, so that each grant read is followed by exactly one sync.
template <typename T>
void setGrant(MenuBarModel& model, T shown, T read, void (MenuBarModel::*set)(T)) {
    (model.*set)(read);
    if (shown == read)
        model.syncHaloOnboarding();
}

}  // namespace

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

// The inspector connects to the sound server, which may be slow to reach: it is read on a worker
// and the answer applied on the main thread.
void MenuBarModel::readPermissionGrants() {
    const bool noticesPlaceable = deps_.flows->hasNotificationCoordinator();
    QPointer<MenuBarModel> self(this);
    deps_.background->post([self, inspector = deps_.permissions,
                            notifications = notificationAuthorizationSource(), noticesPlaceable,
                            main = deps_.mainExecutor] {
        const GrantsRead read = readGrants(inspector.get(), notifications, noticesPlaceable);
        main->post([self, read] {
            if (!self)
                return;
            MenuBarModel& model = *self;
            setGrant(model, model.microphoneGranted(), read.microphone, &MenuBarModel::setMicrophoneGranted);
            setGrant(model, model.systemAudioGranted(), read.callAudio, &MenuBarModel::setSystemAudioGranted);
            setGrant(model, model.systemAudioAuthorization(), read.callAudioAuthorization,
                     &MenuBarModel::setSystemAudioAuthorization);
            if (read.notifications)
                setGrant(model, model.notificationsGranted(), *read.notifications,
                         &MenuBarModel::setNotificationsGranted);
        });
    });
}

void MenuBarModel::attachEventLogFile(std::shared_ptr<RuzoviredEventLog> file) {
    if (!file)
        return;
    eventLog_->attach(std::move(file));
    deps_.background->post([log = eventLog_, inspector = deps_.permissions] {
        const auto callAudio =
            inspector ? inspector->audioCaptureAuthorization() : AudioCaptureAuthorization::unknown;
        log->record(LogEvent::permissions(callAudio, inspector && inspector->micGranted()));
    });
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
