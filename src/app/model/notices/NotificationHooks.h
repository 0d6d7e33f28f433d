#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "capture/WriteStopReason.h"
#include "diagnostics/LogEvent.h"
#include "health/BothSilentEscalation.h"
#include "health/SilentChannelAlert.h"
#include "model/NotesReadyPlacing.h"
#include "model/folder/RecordingsFolderFlow.h"
#include "support/Uuid.h"
#include "transcripts/RevocationSyncLoop.h"

namespace ruzovired {

class NotificationAuthorizationSource;
class NotificationPlacing;

using NoticeResult = LogEvent::NoticePlacementResult;
using NoticeUserInfo = std::map<std::string, std::string>;
using NoticeAnswerHandler =
    std::function<void(const std::string& action, const std::string& category, const NoticeUserInfo& userInfo,
                       const std::string& identifier)>;

// Where every notice of the application is placed, withdrawn and answered, installed once at launch;
// a hook left empty means that notice is never placed (its skip is logged where it would show).
// Every hook but the press notice blocks on the notification server and may be called from any
// thread; the model calls them on a worker.
struct NotificationHooks {
    std::function<void(const std::string& title, const std::string& sentence)> placeRefusedPressNotice{};
    std::shared_ptr<NotificationAuthorizationSource> authorization{};
    std::function<NoticeResult(const SilentChannelAlert&)> placeSilentChannelNotice{};
    std::function<NoticeResult(const BothSilentEscalation&)> placeBothSilentNotice{};
    std::function<void(const std::string& prefix)> withdrawBothSilentNotices{};
    std::function<void(bool kept)> placeRunawayStopNotice{};
    std::function<void(WriteStopReason reason, bool kept)> placeWriteFailureStopNotice{};
    std::function<void(const std::string& folderName)> placeStorageUnavailableStopNotice{};
    RecordingsFolderFlow::PlaceFolderNotice placeRecordingsFolderNotice{};
    // The quit waits for recordings still moving into their new folder.
    std::function<void()> placeFolderMoveNotice{};
    std::function<void(const RevocationSyncLoop::Notice&)> placeRevocationNotice{};
    std::function<void(const std::string& sentence)> placeRecordingRefusedNotice{};
    std::function<void(const std::string& identifier, const std::vector<std::string>& lines)>
        placePreMeetingReminder{};
    std::function<void(const std::string& identifier)> removePreMeetingReminder{};
    std::function<void(const Uuid& recordingId, const std::string& title, std::int64_t failedCount)>
        placeStuckUploadNotice{};
    std::function<void()> withdrawStuckUploadNotice{};
    // Places and withdraws the notes-ready notices; nothing: those the model was built with.
    PlaceNotesReady placeNotesReady{};
    std::function<void(const std::string& identifier)> withdrawNotification{};
    // Where meeting prompts go; nothing: no prompts and no answers this run.
    std::shared_ptr<NotificationPlacing> placer{};
    // Hands every answer to a notice to the handler, on a thread that may block.
    std::function<void(NoticeAnswerHandler)> routeAnswers{};
};

}  // namespace ruzovired
