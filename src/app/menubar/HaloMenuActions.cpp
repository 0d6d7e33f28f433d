/*
 * Turns a chosen status action or fixed row into a call of the matching closure. Both perform
 * overloads are plain switches that go through one guarded helper, so a closure left unset is
 * logged and skipped. The closures that take a meeting's id are not reached from here.
 */
#include "menubar/HaloMenuActions.h"

#include "support/SkippedHookLog.h"

namespace ruzovired {

namespace {

// Calling an empty std::function throws std::bad_function_call, so the check has to come before
// the call.
void haloMenuRunAction(const HaloMenuActions::Action& action) {
    if (hookInstalledOrLogged(action, "a status menu action without a closure"))
        action();
}

}  // namespace

void HaloMenuActions::perform(HaloMenuStatus::Action action) const {
    using A = HaloMenuStatus::Action;
    // The switch has no default, which lets a compiler warn when an action is added without a
    // case. A value outside the enumeration would fall through and do nothing.
    switch (action) {
        case A::recordMeeting:
            return haloMenuRunAction(onRecordMeeting);
        case A::answerConsentGate:
            return haloMenuRunAction(onAnswerConsentGate);
        case A::skipMeeting:
            return haloMenuRunAction(onSkipMeeting);
        case A::unskipMeeting:
            return haloMenuRunAction(onUnskipMeeting);
        case A::stopRecording:
            return haloMenuRunAction(onStopRecording);
        case A::openSystemSettings:
            return haloMenuRunAction(onOpenSystemSettings);
        case A::signIn:
            return haloMenuRunAction(onSignIn);
        case A::signInAgain:
            return haloMenuRunAction(onSignInAgain);
        case A::finishSigningIn:
            return haloMenuRunAction(onFinishSigningIn);
        case A::reopenSignIn:
            return haloMenuRunAction(onReopenSignIn);
        case A::cancelSignIn:
            return haloMenuRunAction(onCancelSignIn);
        case A::startOver:
            return haloMenuRunAction(onStartOver);
        case A::retryUploads:
            return haloMenuRunAction(onRetryUploads);
        case A::dismissError:
            return haloMenuRunAction(onDismissError);
        case A::openNotificationSettings:
            // This closure takes the pane to open, so it does not fit the helper and repeats the
            // guard itself.
            if (hookInstalledOrLogged(onOpenSettingsPane, "the status menu's notification settings"))
                onOpenSettingsPane(SettingsPane::notifications);
            return;
        case A::cardPrimary:
            return haloMenuRunAction(onCardPrimary);
        case A::recordWithoutJoining:
            return haloMenuRunAction(onRecordWithoutJoining);
        case A::showCardAgain:
            return haloMenuRunAction(onShowCardAgain);
        case A::undoAutoStop:
            return haloMenuRunAction(onUndoAutoStop);
    }
}

// Rows and actions are separate enumerations, so the argument's type picks the overload. As above,
// a new row needs its own case here, or choosing it has no effect.
void HaloMenuActions::perform(HaloMenuStatus::Row row) const {
    using R = HaloMenuStatus::Row;
    switch (row) {
        case R::openOrvik:
            return haloMenuRunAction(onOpenOrvik);
        case R::meetings:
            return haloMenuRunAction(onOpenMeetings);
        case R::recordNow:
            return haloMenuRunAction(onRecordNow);
        case R::settings:
            return haloMenuRunAction(onOpenSettings);
        case R::checkForUpdates:
            return haloMenuRunAction(onCheckForUpdates);
        case R::signOut:
            return haloMenuRunAction(onSignOut);
        case R::quit:
            return haloMenuRunAction(onQuit);
    }
}

}  // namespace ruzovired
