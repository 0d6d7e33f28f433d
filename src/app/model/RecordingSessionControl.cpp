/*
 * Adapts a recording session to the interface the model uses for capture, forwarding each call
 * unchanged and keeping no state of its own beyond the shared session.
 */
#include "model/RecordingSessionControl.h"

#include "capture/RecordingSession.h"

namespace ruzovired {

// The session must not be null: the forwarding methods dereference it unchecked. Sharing ownership
// keeps it alive for as long as this control exists.
RecordingSessionControl::RecordingSessionControl(std::shared_ptr<RecordingSession> session)
    : session_(std::move(session)) {}

void RecordingSessionControl::start(const RuzoviredMeeting& meeting) {
    session_->start(meeting);
}

bool RecordingSessionControl::isRunning() const {
    return session_->isRunning();
}

std::optional<Uuid> RecordingSessionControl::itemId() const {
    return session_->itemId();
}

std::optional<Uuid> RecordingSessionControl::stop(CaptureStopReason reason) {
    return session_->stop(reason);
}

void RecordingSessionControl::pause() {
    session_->pause();
}

void RecordingSessionControl::resume() {
    session_->resume();
}

bool RecordingSessionControl::isPaused() const {
    return session_->isPaused();
}

void RecordingSessionControl::setOnWriteFailureStop(std::function<void(WriteStopReason)> observer) {
    session_->setOnWriteFailureStop(std::move(observer));
}

}  // namespace ruzovired
