/*
 * Turns the sign-in's reports into lines of text that a test can compare in order, with phases
 * written by name.
 */
#include "model/doubles/ScriptedSignInProgress.h"

namespace ruzovired {
namespace {

std::string phaseName(const SignInPhase& phase) {
    if (phase.is<SignInPhase::WaitingForBrowser>())
        return "waitingForBrowser";
    if (phase.is<SignInPhase::Registering>())
        return "registering";
    if (phase.is<SignInPhase::PickOrg>())
        return "pickOrg";
    if (phase.is<SignInPhase::Paired>())
        return "paired";
    // The fallback: a phase that matches none of the checks above also reads as "signedOut".
    return "signedOut";
}

}  // namespace

void ScriptedSignInProgress::moveSignInPhase(SignInPhase next) {
    phase = std::move(next);
    // Reads the name from the field, since `next` has been moved from.
    calls.push_back("phase " + phaseName(phase));
}

bool ScriptedSignInProgress::handOnOpenedURL(const std::string& url) {
    // Noted whatever the answer, so refused links show too.
    calls.push_back("handOn " + url);
    return handsOn;
}

void ScriptedSignInProgress::deviceRegistered(const std::string& deviceId) {
    calls.push_back("deviceRegistered " + deviceId);
}

void ScriptedSignInProgress::signInCompleted(bool sameAttempt) {
    calls.push_back(sameAttempt ? "signInCompleted" : "signInCompleted by an older attempt");
}

}  // namespace ruzovired
