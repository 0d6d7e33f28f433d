#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/account/SignOutModel.h"

namespace ruzovired {

// The model a sign-out takes down, as a test sets it: the store, session and folders it answers
// with, and every operation noted in order ("drop stack", "rest signed out", ...). Test thread only.
class ScriptedSignOutModel final : public SignOutModel {
  public:
    std::shared_ptr<RecordingStore> store;
    std::shared_ptr<CaptureSessionControl> session;
    std::filesystem::path root;
    std::optional<std::string> lastError;
    std::vector<std::string> calls;

    std::shared_ptr<RecordingStore> recordingStore() const override { return store; }
    std::shared_ptr<CaptureSessionControl> recordingSession() const override { return session; }
    std::filesystem::path stateRoot() const override { return root; }
    std::filesystem::path meetingDecisionsFile() const override { return root / "meeting-decisions.json"; }
    void setSignOutConfirmShown(bool shown) override {
        calls.emplace_back(shown ? "confirm shown" : "confirm hidden");
    }
    void setLastError(std::optional<std::string> sentence) override {
        lastError = std::move(sentence);
        calls.emplace_back(lastError ? "error" : "no error");
    }
    void dropWorkspaceStack() override { calls.emplace_back("drop stack"); }
    void forgetConsentStore() override { calls.emplace_back("forget consent"); }
    void forgetAuthorizations() override { calls.emplace_back("forget authorizations"); }
    void clearWorkspaceCards() override { calls.emplace_back("clear cards"); }
    void returnToRest(bool signedOut) override {
        calls.emplace_back(signedOut ? "rest signed out" : "rest still paired");
    }
    void forgetSignInAttempt() override { calls.emplace_back("forget attempt"); }
    void refreshCredentialPresence() override { calls.emplace_back("read pairing"); }
};

}  // namespace ruzovired
