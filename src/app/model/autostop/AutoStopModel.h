#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "capture/WriteStopReason.h"
#include "halo/HaloSurface.h"
#include "settings/RecordingAutoStop.h"
#include "support/Uuid.h"

namespace ruzovired {

class CaptureSessionControl;
class ClassifyCard;
class RecordingStore;

// What an automatic stop reads from the rest of the model and what it asks of it: the recording
// under way and its meeting, the preference to stop at a meeting's end, the published stop waiting
// for its undo, the end of a recording stop, the sentence the menu shows, the Halo's surface and
// the stop notices. Called on the main thread only; nothing throws.
class AutoStopModel {
  public:
    using Instant = std::chrono::system_clock::time_point;
    virtual ~AutoStopModel() = default;

    // The recording under way; nothing before the first build.
    virtual std::shared_ptr<CaptureSessionControl> recordingSession() const = 0;
    virtual std::optional<std::string> recordingMeetingId() const = 0;
    // The conferencing provider the last poll gave the meeting; nothing when it has none.
    virtual std::optional<std::string> joinProvider(const std::string& meetingId) const = 0;
    // Nothing before the first build.
    virtual std::shared_ptr<RecordingStore> recordingStore() const = 0;
    virtual bool stopsAtMeetingEnd() const = 0;

    virtual std::optional<RecordingAutoStop> pendingAutoStop() const = 0;
    virtual void setPendingAutoStop(std::optional<RecordingAutoStop> stop) = 0;
    virtual std::optional<Instant> pendingAutoStopDeadline() const = 0;

    // Runs `work` on the main thread once no recording stop is under way: at once when none is.
    virtual void afterCaptureStops(std::function<void()> work) = 0;
    virtual bool isFinalized(const Uuid& itemId) const = 0;

    // Whether a sentence stands in `lastError`.
    virtual bool errorShown() const = 0;
    virtual void setLastError(std::optional<std::string> sentence) = 0;

    virtual std::optional<HaloSurface> haloSurface() const = 0;
    virtual void setHaloSurface(std::optional<HaloSurface> surface) = 0;
    // The recording pill again, as the session stands.
    virtual void updateHaloRecordingSurface() = 0;
    virtual std::shared_ptr<ClassifyCard> pendingClassification() const = 0;

    // The notices installed with the notifications; nothing before they start. They block on the
    // notification server.
    virtual std::function<void(const std::string& folderName)> storageUnavailableStopNotice() const = 0;
    virtual std::function<void(WriteStopReason reason, bool kept)> writeFailureStopNotice() const = 0;
};

}  // namespace ruzovired
