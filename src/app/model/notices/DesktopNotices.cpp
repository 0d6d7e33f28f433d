/*
 * Passes the notification hooks to the model, routes notice answers back and keeps the published
 * grant current. An answer enters through routeAnswers, passes the delegate and reaches the model
 * or the both-silent methods below through callbacks that hold the flow weakly. The authorization
 * state is read on the worker and applied by a second post to the main thread. Until start has
 * stored an authorization source, refreshAuthorization and grant return without posting anything.
 */
#include "model/notices/DesktopNotices.h"

#include <stdexcept>
#include <string_view>

#include "capture/permissions/NotificationAuthorizationSource.h"
#include "diagnostics/EventLogRelay.h"
#include "health/HealthMonitor.h"
#include "health/RecordingHealthRuntime.h"
#include "model/CentralModelFlows.h"
#include "model/RequiredCollaborator.h"
#include "model/notices/DesktopNoticesModel.h"
#include "notifications/delegate/MeetingNotificationDelegate.h"
#include "notifications/notes/NotesReadyNotification.h"
#include "support/Executor.h"
#include "support/SkippedHookLog.h"
#include "support/SystemLog.h"

namespace ruzovired {

DesktopNotices::DesktopNotices(Dependencies dependencies, DesktopNoticesModel& model)
    : deps_(std::move(dependencies)), model_(model) {
    // The checks read deps_, as the parameter has already been moved from. The health runtime and
    // the web base are not checked because both may be absent: liveSession and openWebApp test
    // them at use.
    requireCollaborator("DesktopNotices", deps_.mainExecutor, "a main executor");
    requireCollaborator("DesktopNotices", deps_.background, "a worker");
    requireCollaborator("DesktopNotices", deps_.flows, "the model's operations");
    requireCollaborator("DesktopNotices", deps_.eventLog, "an event log");
    requireCollaborator("DesktopNotices", deps_.now, "a clock");
    requireCollaborator("DesktopNotices", deps_.openURL, "a page opener");
}

// The hooks first, then the launch sweep (the stuck announcer waits for it), then the prompts'
// pipeline and the delegate, then the authorization.
void DesktopNotices::start(NotificationHooks hooks) {
    started_ = true;
    // A copy, since the parameter is still handed on below and its authorization source is moved
    // out last; hooks() therefore keeps its own reference to that source.
    hooks_ = hooks;
    model_.routeNotices(hooks);
    asksMicrophoneAhead_ = true;
    buildAnswerPipeline(hooks);
    authorization_ = std::move(hooks.authorization);
    refreshAuthorization();
}

// Without a place for the decisions no prompt is placed or answered this run; every other notice
// still shows, and whether notices may show at all is the notification server's answer alone, so
// the health is left to it.
void DesktopNotices::buildAnswerPipeline(const NotificationHooks& hooks) {
    // The placer is looked at first, and when it is empty the answer route is not examined. Both
    // are needed, so one missing hook leaves prompts unattached and delegate_ null.
    if (!hookInstalledOrLogged(hooks.placer, "meeting prompts") ||
        !hookInstalledOrLogged(hooks.routeAnswers, "answers to notices"))
        return;
    // The path itself is discarded; the call only finds out whether it can be resolved, before a
    // prompt placer is attached.
    try {
        (void)model_.meetingDecisionsFile();
    } catch (const std::exception&) {
        SystemLog("notifications")
            .error(
                "no decision store location — meeting prompts and answers to notices are off this run; "
                "other notices still show");
        return;
    }
    model_.attachPromptPlacer(hooks.placer);
    // The route below holds the delegate strongly, so the delegate and these callbacks can outlive
    // the flow. A strong capture here would also make a cycle, because the flow owns the delegate.
    const std::weak_ptr<DesktopNotices> weak = weak_from_this();
    MeetingNotificationDelegate::Callbacks callbacks;
    callbacks.onOpenNotes = [weak](const std::string& path) {
        if (const auto self = weak.lock())
            self->openWebApp(path);
    };
    callbacks.onStuckRetry = [weak](const Uuid& recordingId) {
        if (const auto self = weak.lock())
            self->model_.retryStuckUpload(recordingId);
    };
    callbacks.onStuckOpenRecordings = [weak] {
        if (const auto self = weak.lock())
            self->model_.openRecordingsPane();
    };
    callbacks.onBothSilentStop = [weak](std::optional<std::uint64_t> session) {
        if (const auto self = weak.lock())
            self->stopFromBothSilentNotice(session);
    };
    callbacks.onBothSilentKeep = [weak](std::optional<std::uint64_t> session) {
        if (const auto self = weak.lock())
            self->keepFromBothSilentNotice(session);
    };
    delegate_ = std::make_shared<MeetingNotificationDelegate>(model_.promptCoordinator(), deps_.mainExecutor,
                                                              std::move(callbacks), deps_.now);
    hooks.routeAnswers([delegate = delegate_](const std::string& action, const std::string& category,
                                              const NoticeUserInfo& userInfo, const std::string& identifier) {
        delegate->handle(action, category, userInfo, identifier);
    });
}

// The source may talk to the notification server: it is read on a worker and the answer applied on
// the main thread.
void DesktopNotices::refreshAuthorization() {
    // The worker gets its own reference to the source, so the read needs neither the flow nor its
    // members. The weak pointer is locked only back on the main thread, where the model may be
    // called.
    const auto source = authorization_;
    if (!source)
        return;
    deps_.background->post([weak = weak_from_this(), source, main = deps_.mainExecutor] {
        // Every state other than granted counts as not granted, so an undetermined one also raises
        // the missing-permission reason.
        const bool granted = source->notificationAuthorization() == NotificationAuthorizationState::granted;
        main->post([weak, granted] {
            const auto self = weak.lock();
            if (!self)
                return;
            self->model_.setNotificationsGranted(granted);
            self->model_.applyHealthReason(HealthReason::notificationPermissionMissing, !granted);
        });
    });
}

void DesktopNotices::grant() {
    if (!started_ || !authorization_)
        return;
    // The launcher is fetched while the capture is built, on the calling thread, because the model
    // may not be called from the worker.
    deps_.background->post([weak = weak_from_this(), source = authorization_,
                            launcher = model_.notificationSettings(), main = deps_.mainExecutor] {
        // The settings open only on a denied state with a launcher present; the grants are read
        // again afterwards in every case.
        if (source->notificationAuthorization() == NotificationAuthorizationState::denied && launcher)
            (void)launcher->launch();
        main->post([weak] {
            const auto self = weak.lock();
            if (!self)
                return;
            self->deps_.flows->refreshPermissionGrants();
            self->refreshAuthorization();
        });
    });
}

// Without a health runtime there is no live session, so both answers below are logged as stale.
std::optional<std::uint64_t> DesktopNotices::liveSession() const {
    return deps_.healthRuntime ? deps_.healthRuntime->monitor()->liveSession() : std::nullopt;
}

void DesktopNotices::stopFromBothSilentNotice(std::optional<std::uint64_t> session) {
    const auto live = liveSession();
    // Both values are tested before the comparison, since two empty optionals would compare equal.
    // A notice for session 4 answered while session 5 is live is logged as stale and leaves
    // session 5 recording.
    if (session && live && *session == *live) {
        deps_.eventLog->record(
            LogEvent::noticeAnswered(LogEvent::NoticeKind::bothSilent, LogEvent::NoticeAction::stop));
        deps_.flows->stopRecording(CaptureStopReason::requested);
        return;
    }
    deps_.eventLog->record(
        LogEvent::noticeAnswered(LogEvent::NoticeKind::bothSilent, LogEvent::NoticeAction::stale));
}

void DesktopNotices::keepFromBothSilentNotice(std::optional<std::uint64_t> session) {
    const auto live = liveSession();
    if (session && live && *session == *live) {
        deps_.eventLog->record(
            LogEvent::noticeAnswered(LogEvent::NoticeKind::bothSilent, LogEvent::NoticeAction::keep));
        // The runtime needs no null test here: live holds a value only when liveSession went
        // through that same runtime.
        deps_.healthRuntime->monitor()->acknowledgeBothSilence();
        return;
    }
    deps_.eventLog->record(
        LogEvent::noticeAnswered(LogEvent::NoticeKind::bothSilent, LogEvent::NoticeAction::stale));
}

void DesktopNotices::openWebApp(const std::string& path,
                                std::function<void(const std::string& url)> notOpened) const {
    if (!deps_.webBase)
        return;
    // The page address is copied into the callback because url is gone by the time the opener may
    // run it. With no web base, or a path that gives no URL, nothing opens and notOpened is not
    // run.
    if (const auto url = NotesReadyNotification::webURL(path, *deps_.webBase))
        deps_.openURL(url->string(),
                      [notOpened = std::move(notOpened), page = url->string()] { notOpened(page); });
}

}  // namespace ruzovired
