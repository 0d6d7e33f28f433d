/*
 * Forwards the notices' calls to the parts of the central model that carry them out, keeping no
 * state besides the model reference. routeNotices does the most: it hands the hooks to the
 * reminders, the recordings folder, the status menu, the server stack and the stuck-upload
 * notices. The remaining methods are single forwards, reaching the model's public interface or its
 * internals.
 */
#include "model/notices/ModelDesktopNotices.h"

#include <mutex>

#include "model/MeetingPromptRoute.h"
#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "model/arming/MeetingPrompts.h"
#include "model/services/ServerStack.h"
#include "support/Executor.h"

namespace ruzovired {

// The folder's notice blocks on the notification server: the flow's callers get it posted to a
// worker.
void ModelDesktopNotices::routeNotices(const NotificationHooks& hooks) {
    // The reminder hooks are passed on even when empty, while the folder and notes-ready hooks
    // below are installed only when set.
    ModelInternals::of(model_).reminders_->setNoticeHooks(hooks.placePreMeetingReminder,
                                                          hooks.removePreMeetingReminder);
    if (auto folderHook = hooks.placeRecordingsFolderNotice) {
        ModelInternals::of(model_).folder_->setPlaceNotice(
            [background = ModelInternals::of(model_).deps_.background, folderHook](
                const std::string& name, RecordingsFolder::Unavailable why) {
                // The folder name is captured by value, as the caller's reference may be gone when
                // the worker runs the hook.
                background->post([folderHook, name, why] { folderHook(name, why); });
            });
    }
    // Handed over without a worker post, as this is the one hook that does not block on the
    // notification server.
    model_.statusMenu().setPlaceRefusedPressNotice(hooks.placeRefusedPressNotice);
    // The withdraw hook travels with the place hook: when placeNotesReady is empty,
    // withdrawNotification is not routed either.
    if (hooks.placeNotesReady)
        ModelInternals::of(model_).stack_->routeNotesReady(hooks.placeNotesReady, hooks.withdrawNotification);
    ModelInternals::of(model_).stuckNotices_.start(ModelInternals::of(model_).noticeQueue(),
                                                   hooks.placeStuckUploadNotice,
                                                   hooks.withdrawStuckUploadNotice);
}

std::filesystem::path ModelDesktopNotices::meetingDecisionsFile() const {
    return model_.meetingDecisionsURL();
}

void ModelDesktopNotices::attachPromptPlacer(std::shared_ptr<NotificationPlacing> placer) {
    // The placer goes to the prompts' route and not to the coordinator, which promptCoordinator
    // fetches separately.
    model_.flowMap().meetingPrompts().route().attach(std::move(placer));
}

std::shared_ptr<MeetingNotificationCoordinator> ModelDesktopNotices::promptCoordinator() const {
    return model_.flowMap().meetingPrompts().coordinator();
}

void ModelDesktopNotices::setNotificationsGranted(bool granted) {
    model_.setNotificationsGranted(granted);
}

void ModelDesktopNotices::applyHealthReason(HealthReason reason, bool present) {
    ModelInternals::of(model_).healthHooks_->applyReason(reason, present);
}

std::optional<SettingsLauncher> ModelDesktopNotices::notificationSettings() const {
    return ModelInternals::of(model_).deps_.notificationSettings;
}

void ModelDesktopNotices::retryStuckUpload(const Uuid& recordingId) {
    model_.halo().retryStuckUploadFromHalo(recordingId);
}

void ModelDesktopNotices::openRecordingsPane() {
    model_.openSettingsPane(SettingsPane::meetings);
}

}  // namespace ruzovired
