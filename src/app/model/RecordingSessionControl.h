#pragma once

#include <memory>

#include "model/CaptureSessionControl.h"

namespace ruzovired {

class RecordingSession;

// The model's hold on the real recording session: answers and stops as the session does, and
// hands the session itself to the flows that start, pause and resume it. Thread-safe as the
// session is.
class RecordingSessionControl final : public CaptureSessionControl {
  public:
    explicit RecordingSessionControl(std::shared_ptr<RecordingSession> session);

    void start(const RuzoviredMeeting& meeting) override;
    bool isRunning() const override;
    std::optional<Uuid> itemId() const override;
    std::optional<Uuid> stop(CaptureStopReason reason) override;
    void pause() override;
    void resume() override;
    bool isPaused() const override;
    void setOnWriteFailureStop(std::function<void(WriteStopReason)> observer) override;

    const std::shared_ptr<RecordingSession>& session() const { return session_; }

  private:
    std::shared_ptr<RecordingSession> session_;
};

}  // namespace ruzovired
