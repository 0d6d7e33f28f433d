#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace ruzovired {

class CaptureSessionControl;
class RecordingStore;

// What a sign-out reads from the central model and takes down in it: the recordings waiting to
// upload, the recording to stop, the workspace's stack, ledgers and cards, the screens brought back
// to rest, and the pairing read again. Called on the main thread only; `stateRoot` throws when the
// state folder cannot be resolved, nothing else throws.
class SignOutModel {
  public:
    virtual ~SignOutModel() = default;

    // Nothing while unpaired.
    virtual std::shared_ptr<RecordingStore> recordingStore() const = 0;
    virtual std::shared_ptr<CaptureSessionControl> recordingSession() const = 0;
    virtual std::filesystem::path stateRoot() const = 0;
    virtual std::filesystem::path meetingDecisionsFile() const = 0;
    virtual void setSignOutConfirmShown(bool shown) = 0;
    virtual void setLastError(std::optional<std::string> sentence) = 0;

    // The polling, services, reminders, server clients and recording session go.
    virtual void dropWorkspaceStack() = 0;
    // The consent answers are emptied and let go.
    virtual void forgetConsentStore() = 0;
    // The recording authorizations are emptied and let go.
    virtual void forgetAuthorizations() = 0;
    // The pending consent and classification cards, and the kill switch's last observation.
    virtual void clearWorkspaceCards() = 0;
    // The screens go back to their resting state; `signedOut`: the armed starts and the
    // notes-ready announcements end too.
    virtual void returnToRest(bool signedOut) = 0;
    // The sign-in's pending attempt and its workspace choice start over.
    virtual void forgetSignInAttempt() = 0;
    virtual void refreshCredentialPresence() = 0;
};

}  // namespace ruzovired
