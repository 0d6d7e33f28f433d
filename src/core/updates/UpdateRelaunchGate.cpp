#include "updates/UpdateRelaunchGate.h"

namespace ruzovired {

std::shared_ptr<UpdateRelaunchGate> UpdateRelaunchGate::create(bool isRecording, Executor& mainExecutor) {
    return create(isRecording, [&mainExecutor](Work work) { mainExecutor.post(std::move(work)); });
}

std::shared_ptr<UpdateRelaunchGate> UpdateRelaunchGate::create(bool isRecording, Release release) {
    return std::make_shared<UpdateRelaunchGate>(Passkey{}, isRecording, std::move(release));
}

UpdateRelaunchGate::UpdateRelaunchGate(Passkey, bool isRecording, Release release)
    : isRecording_(isRecording), release_(std::move(release)) {}

bool UpdateRelaunchGate::shouldPostpone(Work install) {
    if (!isRecording_) {
        return false;
    }
    heldInstall_ = std::move(install);
    return true;
}

bool UpdateRelaunchGate::mayPerformCheck(UpdateCheckKind kind) {
    if (kind == UpdateCheckKind::scheduled && isRecording_) {
        deferredCheck_ = true;
        return false;
    }
    return true;
}

void UpdateRelaunchGate::recordingStateChanged(bool isRecording) {
    const bool wasRecording = isRecording_;
    isRecording_ = isRecording;
    if (!wasRecording || isRecording) {
        return;
    }
    if (deferredCheck_) {
        releaseDeferredCheck();
    }
    if (heldInstall_) {
        Work install = std::move(*heldInstall_);
        heldInstall_.reset();
        releaseInstall(std::move(install));
    }
}

void UpdateRelaunchGate::releaseDeferredCheck() {
    release_([weakGate = weak_from_this()] {
        const auto gate = weakGate.lock();
        // A recording that started again keeps the request for its own end.
        if (!gate || gate->isRecording_ || !gate->deferredCheck_) {
            return;
        }
        gate->deferredCheck_ = false;
        if (gate->requeueCheck_) {
            gate->requeueCheck_();
        }
    });
}

void UpdateRelaunchGate::releaseInstall(Work install) {
    release_([weakGate = weak_from_this(), install = std::move(install)]() mutable {
        // A gate that is gone drops the install, as it would one it still held.
        if (const auto gate = weakGate.lock()) {
            gate->runReleasedInstall(std::move(install));
        }
    });
}

// A recording may have started between the hand-back and now: relaunching would cut it, so the
// install waits for that recording's end unless a newer one is already waiting.
void UpdateRelaunchGate::runReleasedInstall(Work install) {
    if (isRecording_) {
        if (!heldInstall_) {
            heldInstall_ = std::move(install);
        }
        return;
    }
    install();
}

}  // namespace ruzovired
