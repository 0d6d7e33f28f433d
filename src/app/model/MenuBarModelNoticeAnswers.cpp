/*
 * Connects desktop notices with the model in both directions. startNotifications() keeps the
 * hooks, hands them to the parts that place notices and builds the pipeline that brings the
 * answers back. The silence announcements copy their hook into a background task and post the
 * result to the main thread, where it enters the event log. Answers arrive through the delegate's
 * callbacks, which hold a QPointer and do nothing once the model is gone.
 */
#include "auth/CredentialStore.h"
#include "consent/FirstRunState.h"
#include "diagnostics/LogEvent.h"
#include "model/CentralModelFlows.h"
#include "model/MeetingPromptRoute.h"
#include "model/MenuBarModel.h"
#include "notifications/delegate/MeetingNotificationDelegate.h"
#include "support/Executor.h"
#include "support/SkippedHookLog.h"
#include "support/SystemLog.h"

namespace ruzovired {
namespace {

const SystemLog& noticeAnswersLog() {
    static const SystemLog log("pairing");
    return log;
}

}  // namespace

// The hooks first, then the launch sweep (the stuck announcer waits for it), then the prompts'
// pipeline and the delegate, then the authorization.
void MenuBarModel::startNotifications(NotificationHooks hooks) {
    // grantNotifications() does nothing until this is set.
    notificationsStarted_ = true;
    notices_ = hooks;
    reminders_->setNoticeHooks(hooks.placePreMeetingReminder, hooks.removePreMeetingReminder);
    // The installed function only posts to the background executor, so whoever reports the folder
    // does not wait for the notice. The name arrives by reference and is copied into the task,
    // which may run after the caller has returned.
    if (auto folderHook = hooks.placeRecordingsFolderNotice) {
        folder_->setPlaceNotice([background = deps_.background, folderHook](
                                    const std::string& name, RecordingsFolder::Unavailable why) {
            background->post([folderHook, name, why] { folderHook(name, why); });
        });
    }
    placeRefusedPressNotice = hooks.placeRefusedPressNotice;
    if (hooks.placeNotesReady) {
        // Both hooks are set under one lock, so a reader that takes the same mutex never finds one
        // without the other.
        const std::lock_guard guard(notesReadyRoute_->mutex);
        notesReadyRoute_->place = hooks.placeNotesReady;
        notesReadyRoute_->withdraw = hooks.withdrawNotification;
    }
    asksMicrophoneAhead_ = true;
    stuckNotices_.start(noticeQueue(), hooks.placeStuckUploadNotice, hooks.withdrawStuckUploadNotice);
    buildNotificationPipeline(hooks);
    // The source is moved out only now because buildNotificationPipeline() still takes the hooks
    // as a whole. It has to be in place before the refresh, which returns at once when there is no
    // source.
    notificationAuthorizationSource = std::move(hooks.authorization);
    refreshNotificationAuthorization();
}

// Without a place for the decisions no prompt is answered this run and the health shows the
// missing permission; the notices themselves still show.
void MenuBarModel::buildNotificationPipeline(const NotificationHooks& hooks) {
    // Both hooks are needed. With either one missing, neither the prompts nor the delegate is set
    // up.
    if (!hookInstalledOrLogged(hooks.placer, "meeting prompts") ||
        !hookInstalledOrLogged(hooks.routeAnswers, "answers to notices"))
        return;
    // The location is asked for only to learn whether it throws; the value itself is not needed
    // here.
    try {
        (void)meetingDecisionsURL();
    } catch (const std::exception&) {
        SystemLog("notifications").error("no decision store location — notifications not started");
        applyReason(HealthReason::notificationPermissionMissing, true);
        return;
    }
    meetingPromptRoute_->attach(hooks.placer);
    // The delegate keeps the callbacks beyond this call, so they capture a guarded pointer and not
    // a bare one.
    QPointer<MenuBarModel> self(this);
    MeetingNotificationDelegate::Callbacks callbacks;
    callbacks.onOpenNotes = [self](const std::string& path) {
        if (self)
            self->openOrvikWebApp(path);
    };
    callbacks.onStuckRetry = [self](const Uuid& recordingId) {
        if (self)
            self->retryStuckUploadFromHalo(recordingId);
    };
    callbacks.onStuckOpenRecordings = [self] {
        if (self)
            self->openRecordingsFromStuckNotice();
    };
    callbacks.onBothSilentStop = [self](std::optional<std::uint64_t> session) {
        if (self)
            self->stopRecordingFromBothSilentNotice(session);
    };
    callbacks.onBothSilentKeep = [self](std::optional<std::uint64_t> session) {
        if (self)
            self->keepRecordingFromBothSilentNotice(session);
    };
    notificationDelegate_ = std::make_shared<MeetingNotificationDelegate>(
        notificationCoordinator_, deps_.mainExecutor, std::move(callbacks), deps_.now);
    // The handler holds its own shared pointer, which keeps the delegate alive for as long as the
    // handler exists.
    hooks.routeAnswers(
        [delegate = notificationDelegate_](const std::string& action, const std::string& category,
                                           const NoticeUserInfo& userInfo, const std::string& identifier) {
            delegate->handle(action, category, userInfo, identifier);
        });
}

// Asked at every health state, hooks or not, so a silence that began before the hooks existed is
// never announced late.
void MenuBarModel::announceSilentChannels(const RecordingHealthState& state) {
    const auto alerts = silentChannelAlerter_->observe(state);
    if (alerts.empty() ||
        !hookInstalledOrLogged(notices_.placeSilentChannelNotice, "the silent-channel notice"))
        return;
    QPointer<MenuBarModel> self(this);
    deps_.background->post(
        [self, alerts, place = notices_.placeSilentChannelNotice, main = deps_.mainExecutor] {
            // Each alert is placed and logged on its own, so silence on both channels at once
            // gives two event records. Placing happens here on the worker; only the logging goes
            // to the main thread, because the model may be used only there.
            for (const auto& alert : alerts) {
                const auto result = place(alert);
                const auto kind = alert.channel == SilentChannelAlert::Channel::me
                                      ? LogEvent::NoticeKind::silentMe
                                      : LogEvent::NoticeKind::silentThem;
                main->post([self, kind, result] {
                    if (self)
                        self->eventLog_->record(LogEvent::noticePlaced(kind, result));
                });
            }
        });
}

void MenuBarModel::announceBothSilence(const BothSilentEscalation& escalation) {
    // A missing hook is logged as a failed placement, so the event log shows the escalation even
    // though no notice appeared.
    if (!notices_.placeBothSilentNotice) {
        eventLog_->record(LogEvent::noticePlaced(LogEvent::NoticeKind::bothSilent, NoticeResult::failed));
        return;
    }
    QPointer<MenuBarModel> self(this);
    deps_.background->post(
        [self, escalation, place = notices_.placeBothSilentNotice, main = deps_.mainExecutor] {
            const auto result = place(escalation);
            main->post([self, result] {
                if (self)
                    self->eventLog_->record(LogEvent::noticePlaced(LogEvent::NoticeKind::bothSilent, result));
            });
        });
}

void MenuBarModel::dismissHaloStuckCard() {
    // Only a stuck-recording card is cleared. A retry that comes from a notice may find some other
    // card on the Halo, and that one has to stay.
    if (haloSurface_ && haloSurface_->get<HaloStuckRecording>())
        setHaloSurface(std::nullopt);
}

// The card goes away at once, before the outcome is known. The callback may come after the model
// is gone, so it tests the QPointer first. It refreshes the recordings whether or not the retry
// was accepted; a refusal is written to the log and does not touch lastError_.
void MenuBarModel::retryStuckUploadFromHalo(const Uuid& recordingId) {
    dismissHaloStuckCard();
    QPointer<MenuBarModel> self(this);
    auto done = [self, recordingId](std::optional<std::string> refusal) {
        if (!self)
            return;
        self->refreshRecordedMeetings();
        if (refusal)
            noticeAnswersLog().info("halo: retry refused for " + recordingId.string() + " — " + *refusal);
    };
    deps_.flows->retryUpload(recordingId, std::move(done));
}

void MenuBarModel::openRecordingsFromStuckNotice() {
    openSettingsPane(SettingsPane::meetings);
}

std::optional<RuzoviredIdentity> MenuBarModel::signedInIdentity() const {
    // Loaded from the store at each call, with nothing kept in between, so a changed sign-in shows
    // up without further steps. Without a store there is no identity.
    return store_ ? RuzoviredIdentity::load(*store_) : std::nullopt;
}

bool MenuBarModel::firstRunIsComplete() const {
    // Without defaults the first run counts as not complete.
    return deps_.defaults && FirstRunState(*deps_.defaults).isComplete();
}

}  // namespace ruzovired
