/*
 * Reads the permission grants on a background worker, carries them to the main thread as one value
 * and publishes them to the model there. A request for a grant takes the same two hops: it runs on
 * the worker, and then the main thread asks the model's operations for a fresh read, so what is
 * shown comes from that read and not from the request's own answer. Worker tasks carry copies of
 * what they need and a weak pointer to the flow, whose members are used again only on the main
 * thread, once that pointer locks.
 */
#include "model/recording/PermissionGrantsFlow.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "capture/permissions/NotificationAuthorizationSource.h"
#include "capture/permissions/PermissionInspector.h"
#include "diagnostics/EventLogRelay.h"
#include "diagnostics/LogEvent.h"
#include "model/CentralModelFlows.h"
#include "model/RequiredCollaborator.h"
#include "model/recording/PermissionGrantsModel.h"
#include "support/Executor.h"
#include "support/RawValue.h"
#include "support/SystemLog.h"

namespace ruzovired {
namespace {

// The grants as one worker read them.
struct GrantsRead {
    // These defaults stand when there is no inspector, so its absence is published as not granted
    // and unknown.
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
    // Without a source, placeable notices read as false; with one, every state other than granted
    // reads as false too.
    if (noticesPlaceable)
        read.notifications = notifications && notifications->notificationAuthorization() ==
                                                  NotificationAuthorizationState::granted;
    return read;
}

// A changed grant syncs the onboarding through its change observer; an unchanged one is synced
// here, so that each grant read is followed by exactly one sync.
template <typename T>
void setGrant(PermissionGrantsModel& model, T shown, T read, void (PermissionGrantsModel::*set)(T)) {
    (model.*set)(read);
    // `shown` was copied before the setter ran, so it still holds the old value. From false to
    // true the observer syncs; from false to false only this call does. Asking the model again
    // here would find the two equal after a change and sync twice.
    if (shown == read)
        model.syncOnboarding();
}

void publishGrants(PermissionGrantsModel& model, const GrantsRead& read) {
    // Each getter runs just before its own setter, so a later comparison sees whatever the earlier
    // setters left in the model.
    setGrant(model, model.microphoneGranted(), read.microphone, &PermissionGrantsModel::setMicrophoneGranted);
    setGrant(model, model.systemAudioGranted(), read.callAudio,
             &PermissionGrantsModel::setSystemAudioGranted);
    setGrant(model, model.systemAudioAuthorization(), read.callAudioAuthorization,
             &PermissionGrantsModel::setSystemAudioAuthorization);
    // An empty answer skips the sync as well as the setter: such a read makes three syncs instead
    // of four.
    if (read.notifications)
        setGrant(model, model.notificationsGranted(), *read.notifications,
                 &PermissionGrantsModel::setNotificationsGranted);
}

}  // namespace

PermissionGrantsFlow::PermissionGrantsFlow(Dependencies dependencies, PermissionGrantsModel& model)
    : deps_(std::move(dependencies)), model_(model) {
    // These four are used later without a test. The inspector, the grants and the installed
    // request may be missing and are tested where they are used.
    requireCollaborator("PermissionGrantsFlow", deps_.mainExecutor, "a main executor");
    requireCollaborator("PermissionGrantsFlow", deps_.background, "a background executor");
    requireCollaborator("PermissionGrantsFlow", deps_.flows, "the model's operations");
    requireCollaborator("PermissionGrantsFlow", deps_.eventLog, "an event log");
}

void PermissionGrantsFlow::read() {
    // Asked here and captured, because the model's state belongs to the main thread and the worker
    // must not reach for it.
    const bool noticesPlaceable = deps_.flows->hasNotificationCoordinator();
    deps_.background->post([weak = weak_from_this(), inspector = deps_.inspector,
                            notifications = model_.notificationAuthorizationSource(), noticesPlaceable,
                            main = deps_.mainExecutor] {
        const GrantsRead read = readGrants(inspector.get(), notifications, noticesPlaceable);
        main->post([weak, read] {
            if (const auto self = weak.lock())
                publishGrants(self->model_, read);
        });
    });
}

// The sound server answers at once, but may be slow to reach: asked on a worker, the grants read
// again on the main thread afterwards.
void PermissionGrantsFlow::grantMicrophone() {
    // Returning here posts nothing, so no fresh read follows either.
    if (!deps_.grants)
        return;
    readAgainOnMain([grants = *deps_.grants] {
        const auto route = grants.microphoneRoute();
        // A settings route without a launcher matches neither branch; nothing is asked, but the
        // grants are still read again.
        if (route.kind() == PermissionGrants::Route::Kind::openSettings && route.launcher()) {
            (void)route.launcher()->launch();
        } else if (route.kind() == PermissionGrants::Route::Kind::prompt) {
            (void)grants.requestMicrophone();
        }
    });
}

// The request is the installed one, else the sound server's, which answers at once.
void PermissionGrantsFlow::grantSystemAudio(bool openSettingsWhenRefused) {
    if (!deps_.grants && !deps_.systemAudioRequest)
        return;
    // Past the guard, an empty installed request means `grants` holds a value, which the fallback
    // relies on when it dereferences it.
    std::function<bool()> request = deps_.systemAudioRequest;
    if (!request)
        request = [grants = *deps_.grants] { return grants.requestSystemAudio(); };
    // The launcher comes from `grants` alone, so with only an installed request a refusal opens no
    // settings.
    std::optional<SettingsLauncher> settings =
        deps_.grants ? deps_.grants->systemAudioSettingsLauncher() : std::nullopt;
    readAgainOnMain([request, settings, openSettingsWhenRefused] {
        const bool granted = request();
        if (!granted && openSettingsWhenRefused && settings)
            (void)settings->launch();
    });
}

void PermissionGrantsFlow::readAgainOnMain(std::function<void()> request) const {
    deps_.background->post(
        [weak = weak_from_this(), request = std::move(request), main = deps_.mainExecutor] {
            // The refresh is posted only after the request returns; posted earlier, it could read
            // the grants as they were before the answer.
            request();
            main->post([weak] {
                if (const auto self = weak.lock())
                    self->deps_.flows->refreshPermissionGrants();
            });
        });
}

void PermissionGrantsFlow::openSettings(HealthReason reason) const {
    const auto launcher = HaloMenuStatus::settingsURL(reason, settingsPages());
    if (!launcher) {
        SystemLog("pairing").error("halo: " + std::string(rawValue(reason)) + " has no settings pane");
        return;
    }
    (void)launcher->launch();
}

HaloMenuStatus::SettingsPages PermissionGrantsFlow::settingsPages() const {
    return {deps_.grants ? deps_.grants->microphoneSettingsLauncher() : std::nullopt,
            model_.notificationSettingsLauncher()};
}

void PermissionGrantsFlow::logGrants() const {
    // The log is held by its own pointer, so the entry is written even when the flow is gone by
    // then. The model is left untouched.
    deps_.background->post([log = deps_.eventLog, inspector = deps_.inspector] {
        const auto callAudio =
            inspector ? inspector->audioCaptureAuthorization() : AudioCaptureAuthorization::unknown;
        log->record(LogEvent::permissions(callAudio, inspector && inspector->micGranted()));
    });
}

}  // namespace ruzovired
