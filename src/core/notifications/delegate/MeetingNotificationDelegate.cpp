/*
 * Sorts an answer first by the notice's category and then by its action. Notes-ready, stuck-upload
 * and both-silent answers become callbacks that `onModel` runs on the model's executor while the
 * caller waits. Other answers go to the coordinator, called directly on the caller's thread with
 * the current time. The handlers take ids and paths from the user info that came with the notice.
 */
#include "notifications/delegate/MeetingNotificationDelegate.h"

#include <future>

#include "notifications/notices/SilentChannelNoticeCenter.h"
#include "notifications/notices/StuckUploadNoticeCenter.h"
#include "notifications/prompts/MeetingNotificationAction.h"
#include "notifications/prompts/MeetingNotificationCoordinator.h"
#include "notifications/prompts/ScheduledMeetingNotification.h"
#include "notifications/vocabulary/MeetingNotificationCategories.h"
#include "support/Executor.h"

namespace ruzovired {

namespace categories = MeetingNotificationCategories;

// An empty `now` is replaced here, so `handlePrompt` can call `now_` without checking it.
MeetingNotificationDelegate::MeetingNotificationDelegate(
    std::shared_ptr<MeetingNotificationCoordinator> coordinator, std::shared_ptr<Executor> modelExecutor,
    Callbacks callbacks, std::function<Instant()> now)
    : coordinator_(std::move(coordinator)),
      modelExecutor_(std::move(modelExecutor)),
      callbacks_(std::move(callbacks)),
      now_(now ? std::move(now) : [] { return std::chrono::system_clock::now(); }) {}

void MeetingNotificationDelegate::handle(std::string_view actionIdentifier,
                                         std::string_view categoryIdentifier, const UserInfo& userInfo,
                                         std::string_view requestIdentifier) const {
    if (categoryIdentifier == categories::notesReadyIdentifier) {
        handleNotesReady(actionIdentifier, userInfo);
    } else if (categoryIdentifier == categories::stuckCategory) {
        handleStuck(actionIdentifier, userInfo);
    } else if (categoryIdentifier == categories::bothSilentCategory) {
        handleBothSilent(actionIdentifier, userInfo);
    } else {
        // Unknown categories land here too, and are dropped unless their action is one of the
        // prompt's own.
        handlePrompt(actionIdentifier, userInfo, requestIdentifier);
    }
}

void MeetingNotificationDelegate::handleNotesReady(std::string_view action, const UserInfo& userInfo) const {
    // Clicking the notice itself does the same as its open button.
    if (action != categories::notesReadyOpenAction && action != defaultAction) {
        return;
    }
    const auto url = userInfo.find(std::string(categories::notesURLKey));
    if (url != userInfo.end()) {
        onModel([this, path = url->second] { callbacks_.onOpenNotes(path); });
    }
}

void MeetingNotificationDelegate::handleStuck(std::string_view action, const UserInfo& userInfo) const {
    if (action == defaultAction) {
        onModel([this] { callbacks_.onStuckOpenRecordings(); });
    } else if (action == categories::stuckRetryAction) {
        // A retry without a recording id has nothing to act on and is dropped.
        if (const auto recordingId = StuckUploadNoticeCenter::recordingId(userInfo)) {
            onModel([this, id = *recordingId] { callbacks_.onStuckRetry(id); });
        }
    }
}

void MeetingNotificationDelegate::handleBothSilent(std::string_view action, const UserInfo& userInfo) const {
    // The session may be absent; unlike a missing recording id, it is then passed on as an empty
    // optional and the callback still runs. A plain click on this notice matches neither branch.
    const auto session = SilentChannelNoticeCenter::session(userInfo);
    if (action == categories::bothSilentStopAction) {
        onModel([this, session] { callbacks_.onBothSilentStop(session); });
    } else if (action == categories::bothSilentKeepAction) {
        onModel([this, session] { callbacks_.onBothSilentKeep(session); });
    }
}

void MeetingNotificationDelegate::handlePrompt(std::string_view action, const UserInfo& userInfo,
                                               std::string_view requestIdentifier) const {
    const auto answer = fromRawValue<MeetingNotificationAction>(action);
    if (!answer) {
        return;
    }
    std::optional<std::string> meetingId;
    // The id stored with the notice wins; the request identifier is parsed only when the user info
    // has none.
    if (const auto stored = userInfo.find(std::string(categories::meetingKey)); stored != userInfo.end()) {
        meetingId = stored->second;
    } else {
        meetingId = ScheduledMeetingNotification::meetingExternalIdFrom(requestIdentifier);
    }
    if (meetingId) {
        coordinator_->handle(*answer, *meetingId, now_());
    }
}

void MeetingNotificationDelegate::onModel(std::function<void()> callback) const {
    // The promise is shared because `std::function` needs a copyable callable and a promise can
    // only be moved. Shared ownership also keeps it alive until `set_value` has returned, even if
    // the waiting caller has already gone on.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    modelExecutor_->post([callback = std::move(callback), done] {
        callback();
        done->set_value();
    });
    // Waiting here keeps this object alive for callbacks that captured `this`, as long as the
    // caller keeps it for the length of `handle`.
    finished.wait();
}

}  // namespace ruzovired
