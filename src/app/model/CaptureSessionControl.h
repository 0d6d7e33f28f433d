#pragma once

#include <functional>
#include <optional>

#include "capture/CaptureStopReason.h"
#include "capture/WriteStopReason.h"
#include "meetings/RuzoviredMeeting.h"
#include "support/Uuid.h"

namespace ruzovired {

// What the model asks of the recording session it holds: to start, whether it records, which recording, and
// to stop it, and whom to tell when writing has to stop. Thread-safe; `stop` blocks until the
// recording is finalized and throws what finalizing throws; the write-failure observer is called on
// a capture thread.
class CaptureSessionControl {
  public:
    virtual ~CaptureSessionControl() = default;
    // Throws RecordingSession::StartRefusal, or what opening the recording or the capture throws.
    virtual void start(const RuzoviredMeeting& meeting) = 0;
    virtual bool isRunning() const = 0;
    virtual std::optional<Uuid> itemId() const = 0;
    virtual std::optional<Uuid> stop(CaptureStopReason reason) = 0;
    // Holds capture in the same recording; the held span does not count towards its length.
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual bool isPaused() const = 0;
    virtual void setOnWriteFailureStop(std::function<void(WriteStopReason)> observer) = 0;
};

}  // namespace ruzovired
