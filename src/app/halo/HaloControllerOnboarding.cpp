/*
 * Connects the sign-in and onboarding cards to the model, and updates an onboarding card that is
 * already on screen. Onboarding contains the sign-in step, so its answers start from the sign-in
 * answers and add their own. When the onboarding moves on, updateOnboardingInPlace changes the
 * existing box if it can, and otherwise tells the caller that it could not.
 */
#include <QClipboard>
#include <QGuiApplication>

#include "halo/HaloController.h"
#include "halo/HaloModel.h"
#include "halo/onboarding/HaloOnboardingBox.h"
#include "halo/onboarding/HaloOnboardingHost.h"
#include "halo/window/HaloPanel.h"
#include "health/HealthReason.h"

namespace ruzovired {

// Card callbacks hold the model, which outlives the controller and every card.
HaloAnswers HaloController::signInAnswers() {
    HaloModel* model = &model_;
    HaloAnswers answers;
    answers.onSignIn = [model] { model->beginSignInFromHalo(); };
    answers.onReopenSignIn = [model] { model->reopenSignInFromHalo(); };
    answers.onCancelSignIn = [model] { model->cancelSignInFromHalo(); };
    answers.onCopySignInLink = [](const std::string& link) {
        QGuiApplication::clipboard()->setText(QString::fromStdString(link));
    };
    answers.onPasteSignInLink = [model] {
        // The clipboard is read at the press and passed on as it is, whatever it holds; judging
        // the text is left to the model.
        model->finishSignInFromHalo(QGuiApplication::clipboard()->text().toStdString());
    };
    answers.onPickOrg = [model](const RuzoviredOrg& org) { model->selectOrgFromHalo(org); };
    answers.onStartOver = [model] { model->startOverFromHalo(); };
    answers.onQuit = [model] { model->quitFromHalo(); };
    return answers;
}

HaloAnswers HaloController::onboardingAnswers() {
    HaloModel* model = &model_;
    HaloAnswers answers = signInAnswers();
    answers.onOnboardingSignIn = [model] { model->beginSignInFromOnboarding(); };
    answers.onGetStarted = [model] { model->onboardingGetStarted(); };
    answers.onContinue = [model] { model->onboardingContinue(); };
    answers.onSetUpLater = [model] { model->finishOnboarding(); };
    answers.onAllowMicrophone = [model] { model->grantMicrophoneFromHalo(); };
    answers.onAllowCallAudio = [model] { model->grantSystemAudio(); };
    // Goes to the settings page directly, unlike the button above, which asks for the permission
    // first.
    answers.onOpenCallAudioSettings = [model] {
        model->openPermissionSettingsFromHalo(HealthReason::audioCapturePermissionMissing);
    };
    answers.onAllowNotifications = [model] { model->grantNotificationsFromHalo(); };
    return answers;
}

// Answers true only when the card on screen was updated. False means that nothing was changed and
// the caller has to show the onboarding another way.
bool HaloController::updateOnboardingInPlace(const HaloOnboarding& onboarding) {
    if (!onboardingBox_ || !panel_ || !panel_->isVisible()) {
        return false;
    }
    const auto* host = qobject_cast<HaloOnboardingHost*>(panel_->content());
    // The panel may be showing another card while onboardingBox_ still exists. Comparing the
    // host's box makes sure that the box being changed is the one the user sees.
    if (!host || host->box() != onboardingBox_.get()) {
        return false;
    }
    onboardingBox_->setOnboarding(onboarding, !env_.reduceMotion());
    // The new step may have another height, so the panel is refitted after the box has changed,
    // not before.
    refitToContent(true);
    return true;
}

}  // namespace ruzovired
