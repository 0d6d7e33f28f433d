#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/signin/SignInProgress.h"

namespace ruzovired {

// The sign-in's progress as a test sees it: keeps the phase and the error, answers a handed-on link
// with `handsOn`, and notes every other report in `calls` in order. Test thread only.
class ScriptedSignInProgress final : public SignInProgress {
  public:
    SignInPhase phase;
    std::optional<std::string> lastError;
    bool handsOn = false;
    std::vector<std::string> calls;

    const SignInPhase& signInPhase() const override { return phase; }
    void moveSignInPhase(SignInPhase next) override;
    void setLastError(std::optional<std::string> sentence) override { lastError = std::move(sentence); }
    bool handOnOpenedURL(const std::string& url) override;
    void bringBackSignInCard() override { calls.emplace_back("bringBackSignInCard"); }
    void forgetSignInCardAttempt() override { calls.emplace_back("forgetSignInCardAttempt"); }
    void syncSignInCard() override { calls.emplace_back("syncSignInCard"); }
    void refreshCredentialPresence() override { calls.emplace_back("refreshCredentialPresence"); }
    void keepResidualCredentials() override { calls.emplace_back("keepResidualCredentials"); }
    void deviceRegistered(const std::string& deviceId) override;
    void signInCompleted(bool sameAttempt) override;
};

}  // namespace ruzovired
