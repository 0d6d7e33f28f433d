#include "menubar/HaloMenuActions.h"

namespace ruzovired {

namespace {

void runAction(const HaloMenuActions::Action& action) {
    if (action)
        action();
}

}  // namespace

void HaloMenuActions::perform(HaloMenuStatus::Action action) const {
    using A = HaloMenuStatus::Action;
    switch (action) {
        case A::recordMeeting:
            return runAction(onRecordMeeting);
        case A::answerConsentGate:
            return runAction(onAnswerConsentGate);
        case A::skipMeeting:
            return runAction(onSkipMeeting);
        case A::unskipMeeting:
            return runAction(onUnskipMeeting);
        case A::stopRecording:
            return runAction(onStopRecording);
        case A::openSystemSettings:
            return runAction(onOpenSystemSettings);
        case A::signIn:
            return runAction(onSignIn);
        case A::signInAgain:
            return runAction(onSignInAgain);
        case A::finishSigningIn:
            return runAction(onFinishSigningIn);
        case A::reopenSignIn:
            return runAction(onReopenSignIn);
        case A::cancelSignIn:
            return runAction(onCancelSignIn);
        case A::startOver:
            return runAction(onStartOver);
        case A::retryUploads:
            return runAction(onRetryUploads);
        case A::dismissError:
            return runAction(onDismissError);
        case A::openNotificationSettings:
            if (onOpenSettingsPane)
                onOpenSettingsPane(SettingsPane::notifications);
            return;
        case A::cardPrimary:
            return runAction(onCardPrimary);
        case A::recordWithoutJoining:
            return runAction(onRecordWithoutJoining);
        case A::showCardAgain:
            return runAction(onShowCardAgain);
        case A::undoAutoStop:
            return runAction(onUndoAutoStop);
    }
}

void HaloMenuActions::perform(HaloMenuStatus::Row row) const {
    using R = HaloMenuStatus::Row;
    switch (row) {
        case R::openOrvik:
            return runAction(onOpenOrvik);
        case R::meetings:
            return runAction(onOpenMeetings);
        case R::recordNow:
            return runAction(onRecordNow);
        case R::settings:
            return runAction(onOpenSettings);
        case R::checkForUpdates:
            return runAction(onCheckForUpdates);
        case R::signOut:
            return runAction(onSignOut);
        case R::quit:
            return runAction(onQuit);
    }
}

}  // namespace ruzovired
