/*
 * Builds the callbacks that a Halo card calls when the user acts on it. answersFor picks one
 * builder by the kind of surface, and the builders fill a HaloAnswers with small lambdas that copy
 * what they need, so none refers back to the surface it was built from. Work on the model goes
 * through a plain pointer; work on the controller goes through a weak pointer, since a callback
 * may run after the controller is gone. Values that can change while a card is up, such as the
 * clock, the pause setting or the next meeting, are read when the callback runs.
 */
#include <QtCore/QPointer>

#include "halo/HaloController.h"
#include "halo/HaloModel.h"
#include "halo/cards/meeting/HaloMeetingCardView.h"
#include "notifications/notes/NotesReadyNotification.h"
#include "support/Overloaded.h"

namespace ruzovired {

namespace {

// A step on the controller that does nothing once it is gone.
template <class Step>
HaloAnswers::Action weakStep(HaloController* controller, Step step) {
    // The step is stored by value beside a QPointer, which Qt clears when the controller is
    // destroyed. The result can be copied freely, so builders below nest one inside another lambda
    // or give the same one to two buttons.
    return [weak = QPointer<HaloController>(controller), step] {
        if (weak) {
            step(*weak);
        }
    };
}

// Opens a path of the workspace web application, only as the notes-ready link rules allow it.
void openHaloWebPath(HaloModel& model, const std::string& path) {
    // Without a base URL, or when the link rules refuse the path, nothing opens and the caller is
    // not told.
    const auto base = model.apiBaseURL();
    if (!base) {
        return;
    }
    if (const auto url = NotesReadyNotification::webURL(path, *base)) {
        model.openURL(*url);
    }
}

}  // namespace

// The visit has to name a case for each payload type, or it does not compile. A countdown gets
// empty answers because nothing on it calls back. A recording depends on stopStage_ as well as on
// the surface, so the same payload gives the pill's answers while no stage is set and the stop
// card's once one is.
HaloAnswers HaloController::answersFor(const HaloSurface& surface) {
    return std::visit(Overloaded{
                          [&](const HaloNudge& nudge) { return nudgeAnswers(nudge); },
                          [&](const HaloConsent&) { return consentAnswers(); },
                          [&](const HaloCountdown&) { return HaloAnswers{}; },
                          [&](const HaloRecording&) { return stopStage_ ? stopAnswers() : pillAnswers(); },
                          [&](const HaloCallOffer&) {
                              // The offer shares its two main buttons with callAnswers and adds
                              // the menu entries that the consent step does without.
                              HaloAnswers answers = callAnswers(surface);
                              answers.onOpenOrvik = openOrvik();
                              answers.onNotificationSettings = openSettingsPane(SettingsPane::notifications);
                              return answers;
                          },
                          [&](const HaloCallConsent&) { return callAnswers(surface); },
                          [&](const HaloStuckRecording& stuck) { return stuckAnswers(stuck); },
                          [&](const HaloPermissionPrompt& prompt) { return permissionAnswers(prompt); },
                          [&](const HaloChecklist&) { return checklistAnswers(); },
                          [&](const HaloClassify&) { return classifyAnswers(); },
                          [&](const HaloSignIn&) { return signInAnswers(); },
                          [&](const HaloUpdatedNote&) { return updatedAnswers(); },
                          [&](const HaloOnboarding&) { return onboardingAnswers(); },
                          [&](const HaloAutoStopNote&) {
                              HaloAnswers answers;
                              answers.onUndo = [model = &model_] { model->undoAutoStopFromHalo(); };
                              return answers;
                          },
                      },
                      surface.payload());
}

HaloAnswers HaloController::nudgeAnswers(const HaloNudge& nudge) {
    HaloModel* model = &model_;
    HaloAnswers answers;
    // Whether the primary button joins is decided from the value the card shows.
    const bool joins = HaloMeetingCardView::primary(nudge.hasJoinLink, nudge.inCall, nudge.provider).joins;
    // joins is captured, not worked out again on the press, so the button does what its label said
    // even if the meeting has changed in the model since.
    answers.onPrimary = [model, joins] { joins ? model->joinFromHaloNudge() : model->recordFromHaloNudge(); };
    answers.onSkip = skipIfStillNext(nudge.meetingExternalId);
    answers.onRecordOnly = [model] { model->recordFromHaloNudge(); };
    answers.onOpenOrvik = openOrvik();
    answers.onNotificationSettings = openSettingsPane(SettingsPane::notifications);
    answers.onDismiss = [model] { model->dismissHaloMeetingCard(); };
    answers.onOpenChecklist = [model] { model->openHaloChecklist(); };
    // The path is copied out of the nudge as an optional. A meeting without one leaves a callback
    // that does nothing.
    answers.onOpenInOrvik = [model, path = nudge.openPath] {
        if (path) {
            openHaloWebPath(*model, *path);
        }
    };
    // The card changes its own height, so the panel has to be measured again to follow it.
    answers.onLayoutChange = weakStep(this, [](HaloController& self) { self.refitToContent(true); });
    return answers;
}

HaloAnswers HaloController::consentAnswers() {
    HaloModel* model = &model_;
    HaloAnswers answers;
    // The clock function is captured rather than its value: the model gets the moment of the
    // press, not the moment the card was built.
    answers.onConsentRecord = [model, wallNow = env_.wallNow] { model->recordFromHaloConsent(wallNow()); };
    answers.onConsentSkip = [model] { model->skipFromHaloConsent(); };
    return answers;
}

HaloAnswers HaloController::callAnswers(const HaloSurface& surface) {
    HaloModel* model = &model_;
    HaloAnswers answers;
    // One builder serves both steps of a call. The offer's primary button only opens the consent
    // step, and recording starts from the consent's own button. Declining at either step ends in
    // the same dismissHaloCall. Another kind of surface would get empty answers.
    if (surface.get<HaloCallOffer>()) {
        answers.onPrimary = [model, wallNow = env_.wallNow] { model->openHaloCallConsent(wallNow()); };
        answers.onSkip = [model] { model->dismissHaloCall(); };
    } else if (surface.get<HaloCallConsent>()) {
        answers.onConsentRecord = [model] { model->recordFromHaloCallConsent(); };
        answers.onConsentSkip = [model] { model->dismissHaloCall(); };
    }
    return answers;
}

// Moves between the stages of the stop card. Discarding takes two presses: the request sets the
// confirm stage, declining returns to ask, and only the confirmation reaches the model. Keep
// recording clears the stage, which makes answersFor give the pill's answers again.
HaloAnswers HaloController::stopAnswers() {
    HaloModel* model = &model_;
    HaloAnswers answers;
    const auto beginSent = weakStep(this, [](HaloController& self) { self.beginSentRow(false); });
    // The recording is stopped through the model first, and the sent row then begins on the
    // controller if it still exists. The stop therefore does not depend on the controller.
    answers.onWriteUp = [model, beginSent] {
        model->stopRecording(CaptureStopReason::requested);
        beginSent();
    };
    answers.onKeepRecording = weakStep(this, [](HaloController& self) { self.setStopStage(std::nullopt); });
    answers.onDiscardRequested =
        weakStep(this, [](HaloController& self) { self.setStopStage(HaloStopStage::confirm); });
    // Discarding ends on the same step as keeping the recording, so no stop stage is left set for
    // the next one.
    const auto backToPill = answers.onKeepRecording;
    answers.onDiscardConfirmed = [model, backToPill] {
        model->stopAndDiscardRecording();
        backToPill();
    };
    answers.onDiscardDeclined =
        weakStep(this, [](HaloController& self) { self.setStopStage(HaloStopStage::ask); });
    // The drag callbacks take a point, which weakStep cannot pass on, so they check the weak
    // pointer themselves.
    QPointer<HaloController> weak(this);
    answers.onDragChanged = [weak](QPointF at) {
        if (weak) {
            weak->dragChanged(at);
        }
    };
    answers.onDragEnded = [weak](QPointF at) {
        if (weak) {
            weak->dragEnded(at);
        }
    };
    return answers;
}

HaloAnswers HaloController::pillAnswers() {
    HaloModel* model = &model_;
    // The stop answers are built only to borrow their two drag callbacks, so that the panel drags
    // the same way as a pill and as a stop card. The other stop buttons are left out on purpose:
    // the pill must not be able to write up or discard without passing through the ask stage.
    HaloAnswers answers = stopAnswers();
    HaloAnswers pill;
    pill.onDragChanged = answers.onDragChanged;
    pill.onDragEnded = answers.onDragEnded;
    pill.onStop = weakStep(this, [](HaloController& self) { self.setStopStage(HaloStopStage::ask); });
    pill.onPause = [model] {
        // Asked at the press, so a pill built while pausing was enabled does not pause after it
        // has been turned off.
        if (model->haloPauseEnabled()) {
            model->pauseRecordingSession();
        }
    };
    pill.onHoverChange = [weak = QPointer<HaloController>(this)](bool inside) {
        if (weak) {
            weak->pointerHover(inside);
        }
    };
    return pill;
}

HaloAnswers HaloController::stuckAnswers(const HaloStuckRecording& stuck) {
    HaloModel* model = &model_;
    HaloAnswers answers;
    // The id is copied because the callbacks outlive this reference. Retry and dismissal then keep
    // to this recording even if another one gets stuck meanwhile.
    const Uuid id = stuck.row.id;
    answers.onRetry = [model, id] { model->retryStuckUploadFromHalo(id); };
    const auto dismiss = weakStep(this, [id](HaloController& self) { self.dismissStuck(id); });
    // The pane is set before the window is presented, since the model presents the window on its
    // current pane. The card is dismissed only when presenting answers true; otherwise it stays,
    // so the user does not lose it without having seen the meetings.
    answers.onOpenMeetings = [model, dismiss] {
        model->setSettingsPane(SettingsPane::meetings);
        if (!model->presentSettingsWindow()) {
            return;
        }
        dismiss();
    };
    answers.onLater = dismiss;
    return answers;
}

HaloAnswers HaloController::permissionAnswers(const HaloPermissionPrompt& prompt) {
    HaloModel* model = &model_;
    HaloAnswers answers;
    const HealthReason reason = prompt.reason;
    answers.onPrimary = [model, reason] {
        // Call audio can be asked for directly, and grantSystemAudio opens the settings page
        // itself when the permission is not granted. Other reasons go straight to their settings
        // page.
        if (reason == HealthReason::audioCapturePermissionMissing) {
            model->grantSystemAudio();
        } else {
            model->openPermissionSettingsFromHalo(reason);
        }
    };
    answers.onSkip = skipIfStillNext(prompt.meetingExternalId);
    return answers;
}

HaloAnswers HaloController::checklistAnswers() {
    HaloModel* model = &model_;
    HaloAnswers answers;
    answers.onTick = [model](const Whisper::Ref& ref) { model->markHaloItemDone(ref); };
    // Takes the time at the press, so the snooze counts from there and not from when the checklist
    // opened.
    answers.onSnooze = [model, wallNow = env_.wallNow](const Whisper::Ref& ref) {
        model->snoozeHaloItem(ref, wallNow());
    };
    answers.onOpenLink = [model](const std::string& link) { openHaloWebPath(*model, link); };
    answers.onDone = [model] { model->closeHaloChecklist(); };
    return answers;
}

HaloAnswers HaloController::classifyAnswers() {
    HaloModel* model = &model_;
    HaloAnswers answers;
    const auto beginSaved = weakStep(this, [](HaloController& self) { self.beginSentRow(true); });
    answers.onSave = [model, beginSaved] {
        // The saved row begins only when the card can be saved, and before the save, while the
        // pending card is still there to be asked about. saveClassification is called in both
        // cases, so the model decides what a card that cannot be saved leads to.
        if (model->pendingClassificationCanSave()) {
            beginSaved();
        }
        model->saveClassification();
    };
    // Keeping the recording as it is drops the pending card first; the sync after it lets the
    // surface follow.
    answers.onKeepAsAdhoc = [model] {
        model->clearPendingClassification();
        model->syncHaloClassify();
    };
    answers.onDiscardRequest = [model] { model->setPendingDiscardConfirmShown(true); };
    answers.onDiscardCancel = [model] { model->setPendingDiscardConfirmShown(false); };
    answers.onDiscardConfirm = [model] { model->confirmDiscardClassification(); };
    return answers;
}

HaloAnswers HaloController::updatedAnswers() {
    HaloAnswers answers;
    // Holds this card's dwell weakly, not the member. Callbacks of an older card thus cannot pause
    // the dwell of a later note, and they do not keep a finished one alive.
    std::weak_ptr<HaloUpdatedDwell> dwell = updatedDwell_;
    answers.updatedRemaining = [dwell] {
        const auto held = dwell.lock();
        // A dwell that is gone reads as no time left.
        return held ? held->fractionRemaining() : 0.0;
    };
    answers.onUpdatedHover = [dwell](bool inside) {
        if (const auto held = dwell.lock()) {
            inside ? held->pause() : held->resume();
        }
    };
    return answers;
}

HaloAnswers::Action HaloController::openSettingsPane(SettingsPane pane) const {
    return [model = &model_, pane] {
        model->setSettingsPane(pane);
        model->presentSettingsWindow();
    };
}

HaloAnswers::Action HaloController::openOrvik() const {
    return [model = &model_] {
        if (const auto base = model->apiBaseURL()) {
            model->openURL(*base);
        }
    };
}

// The model skips its next meeting, which a poll may have changed since the card was built: the
// skip stands only while that is still the card's meeting.
HaloAnswers::Action HaloController::skipIfStillNext(std::string meetingExternalId) const {
    return [model = &model_, id = std::move(meetingExternalId)] {
        // The nudge is answered whether or not the skip stands. With a card built for meeting A
        // and a poll that has since made B the next one, the press answers the nudge and leaves B
        // alone.
        model->answerHaloNudge();
        // An empty optional never equals a string, so with no next meeting nothing is skipped.
        if (model->nextMeetingExternalId() == id) {
            model->skipNextMeeting();
        }
    };
}

}  // namespace ruzovired
