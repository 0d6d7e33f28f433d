/*
 * Connects the model's notification hooks to the desktop through one shared placer. Startup builds
 * the placer from the registry file and the sound preference, wraps it in a set of hooks, and
 * gives those to the desktop notices flow. From then on a hook turns its arguments into a request
 * and passes it to the placer, while answers come back through the handler the flow registers.
 * Changes of the notification server take a separate path, hopping to the main executor before
 * they touch the model.
 */
#include "model/SystemNotificationHooks.h"

#include <QPointer>

#include "model/MenuBarModelParts.h"

#include "notifications/DBusNotificationAuthorization.h"
#include "notifications/SystemNotificationPlacer.h"
#include "notifications/notes/NotesReadyNotification.h"
#include "notifications/notices/DiskFullStopNoticeCenter.h"
#include "notifications/notices/FolderMoveNoticeCenter.h"
#include "notifications/notices/PreMeetingReminderCenter.h"
#include "notifications/notices/RecordingRefusedNoticeCenter.h"
#include "notifications/notices/RecordingsFolderNoticeCenter.h"
#include "notifications/notices/RevocationNoticeCenter.h"
#include "notifications/notices/RunawayStopNoticeCenter.h"
#include "notifications/notices/SilentChannelNoticeCenter.h"
#include "notifications/notices/StuckUploadNoticeCenter.h"
#include "settings/RuzoviredSettings.h"
#include "settings/UserDefaults.h"
#include "support/Executor.h"
#include "support/SystemLog.h"

namespace ruzovired {

namespace {

// Each notice centre's request through the placer, each failure logged under the notice's name.
void fillNoticeHooks(NotificationHooks& hooks, const std::shared_ptr<SystemNotificationPlacer>& placer) {
    // The lambdas in this function capture the shared pointer by value, so the placer outlives
    // this call and stays alive as long as any hook does. This hook and the next also return the
    // placer's result to their caller, which most of the others drop.
    hooks.placeSilentChannelNotice = [placer](const SilentChannelAlert& alert) {
        return placer->add(SilentChannelNoticeCenter::request(alert), "a silent-channel notice");
    };
    hooks.placeBothSilentNotice = [placer](const BothSilentEscalation& escalation) {
        return placer->add(SilentChannelNoticeCenter::request(escalation), "a both-silent notice");
    };
    // Withdraws by prefix rather than by one identifier, so a single call can cover several
    // both-silent notices.
    hooks.withdrawBothSilentNotices = [placer](const std::string& prefix) { placer->withdrawPrefix(prefix); };
    hooks.placeRunawayStopNotice = [placer](bool kept) {
        placer->add(RunawayStopNoticeCenter::request(kept, randomUuids()), "the runaway-stop notice");
    };
    hooks.placeWriteFailureStopNotice = [placer](WriteStopReason reason, bool kept) {
        placer->add(DiskFullStopNoticeCenter::request(reason, kept, randomUuids()),
                    "the write-failure-stop notice");
    };
    // Shares its notice centre with the write-failure stop but uses a separate request, since it
    // has a folder name to show instead of a write-stop reason.
    hooks.placeStorageUnavailableStopNotice = [placer](const std::string& folderName) {
        placer->add(DiskFullStopNoticeCenter::storageUnavailableRequest(folderName, randomUuids()),
                    "the storage-unavailable notice");
    };
    hooks.placeRecordingsFolderNotice = [placer](const std::string& folderName,
                                                 RecordingsFolder::Unavailable reason) {
        placer->add(RecordingsFolderNoticeCenter::request(folderName, reason),
                    "the recordings-folder notice");
    };
    hooks.placeFolderMoveNotice = [placer] {
        placer->add(FolderMoveNoticeCenter::request(), "the notice of a folder move finishing");
    };
    hooks.placeRevocationNotice = [placer](const RevocationSyncLoop::Notice& notice) {
        placer->add(RevocationNoticeCenter::request(notice), "a revocation notice");
    };
    hooks.placeRecordingRefusedNotice = [placer](const std::string& sentence) {
        placer->add(RecordingRefusedNoticeCenter::request(sentence, randomUuids()),
                    "the recording-refused notice");
    };
    hooks.placePreMeetingReminder = [placer](const std::string& identifier,
                                             const std::vector<std::string>& lines) {
        placer->add(PreMeetingReminderCenter::request(identifier, lines), "the pre-meeting reminder");
    };
    // Must be given the same identifier that placed the reminder, or the withdrawal will not match
    // it.
    hooks.removePreMeetingReminder = [placer](const std::string& identifier) {
        placer->withdraw({identifier});
    };
    hooks.placeStuckUploadNotice = [placer](const Uuid& recordingId, const std::string& title,
                                            std::int64_t failedCount) {
        placer->add(StuckUploadNoticeCenter::request(recordingId, title, failedCount),
                    "the stuck-upload notice");
    };
    // Takes no argument because the notice centre has one fixed identifier for this notice,
    // whichever recording it was placed for.
    hooks.withdrawStuckUploadNotice = [placer] {
        placer->withdraw({std::string(StuckUploadNoticeCenter::identifier)});
    };
    // The placement result goes back to the caller, so it can tell a placed notice from a failed
    // one.
    hooks.placeNotesReady = [placer](const NotesReadyNotification& notification) {
        return placer->placeNotesReady(notification);
    };
    hooks.withdrawNotification = [placer](const std::string& identifier) { placer->withdraw({identifier}); };
}

}  // namespace

NotificationHooks systemNotificationHooks(MenuBarModel& model,
                                          std::shared_ptr<SystemNotificationPlacer> placer,
                                          std::shared_ptr<Executor> mainExecutor) {
    auto authorization = std::make_shared<DBusNotificationAuthorization>(placer);
    // The callback can outlive the model, so it holds a guarded pointer that turns null when the
    // model is destroyed, not a plain reference.
    QPointer<MenuBarModel> self(&model);
    authorization->onServerChanged([self, mainExecutor] {
        // The callback does not touch the model where it is called; it only posts. The pointer is
        // tested inside the posted task because the model may go away between the post and the
        // run.
        mainExecutor->post([self] {
            if (self)
                self->flowMap().desktopNotices().refreshAuthorization();
        });
    });
    NotificationHooks hooks;
    // The hook receives title then sentence, while enqueuePress takes the sentence first. Both are
    // strings, so the compiler would not catch a swap.
    hooks.placeRefusedPressNotice = [placer](const std::string& title, const std::string& sentence) {
        placer->enqueuePress(sentence, title);
    };
    hooks.authorization = std::move(authorization);
    fillNoticeHooks(hooks, placer);
    hooks.placer = placer;
    // The handler comes later, from whoever receives the hooks; until this is called, none has
    // been set on the placer from here.
    hooks.routeAnswers = [placer](NoticeAnswerHandler handler) {
        placer->setAnswerHandler(std::move(handler));
    };
    return hooks;
}

// Without a state folder the registry is kept in memory: notices of an earlier run can then be
// neither answered nor withdrawn, but every notice of this one still reaches the desktop.
void MenuBarModel::startSystemNotifications() {
    // An empty result is not an error: it is logged and still passed on to the placer's settings
    // below.
    const auto registry = SystemNotificationPlacer::defaultRegistryFile();
    if (!registry)
        SystemLog("notifications")
            .notice("no state folder — the notification registry is kept in memory only");
    // Loads the settings at each call, so a changed sound preference applies without a restart.
    // Missing defaults mean no sound. The lambda captures only the defaults, not the model, so it
    // does not depend on the model's lifetime.
    auto chimes = [defaults = parts_->deps_.defaults] {
        return defaults && RuzoviredSettings::load(*defaults).notifySounds;
    };
    auto placer = std::make_shared<SystemNotificationPlacer>(
        SystemNotificationPlacer::Settings{{}, registry, std::move(chimes), {}});
    // The placer is moved into the hooks, which are its only owners from here on apart from what
    // they share it with.
    parts_->desktopNotices_->start(
        systemNotificationHooks(*this, std::move(placer), parts_->deps_.mainExecutor));
}

}  // namespace ruzovired
