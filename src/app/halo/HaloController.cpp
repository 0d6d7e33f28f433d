/*
 * Drives one reusable panel from the surfaces the model delivers. They arrive through the
 * observation made in start and pass through render, which settles the receipt, the hover and the
 * stop stage; renderSurface then builds the card's input, and show reuses or replaces the card and
 * fits the panel. Local changes, such as a new stop stage, an expired receipt or the idle mark,
 * enter at render again with the stored current surface. The model's callbacks are connected in
 * start, not in the constructor.
 */
#include "halo/HaloController.h"

#include <QtCore/QPointer>

#include "diagnostics/PerfSignposts.h"
#include "halo/HaloModel.h"
#include "halo/cards/HaloCard.h"
#include "halo/cards/HaloCardFactory.h"
#include "halo/cards/HaloViewValues.h"
#include "halo/cards/shared/HaloFreshLayout.h"
#include "halo/live/HaloLiveValues.h"
#include "halo/onboarding/HaloOnboardingBox.h"
#include "halo/window/HaloPanel.h"

namespace ruzovired {

namespace {

constexpr auto kStuckCardQuiet = std::chrono::seconds(3600);

// Surfaces that yield to the sent receipt: while the receipt is on, it is drawn in their place,
// and they get their own card once it ends.
bool holdsReceipt(const std::optional<HaloSurface>& surface) {
    return surface && (surface->get<HaloStuckRecording>() || surface->get<HaloClassify>() ||
                       surface->get<HaloUpdatedNote>() || surface->get<HaloOnboarding>());
}

bool isRecordingSurface(const std::optional<HaloSurface>& surface) {
    return surface && surface->get<HaloRecording>() != nullptr;
}

}  // namespace

HaloController::HaloController(HaloModel& model, Environment environment, QObject* parent)
    : QObject(parent),
      model_(model),
      env_(std::move(environment)),
      sentDwell_(env_.sentScheduler),
      updatedDwell_(std::make_shared<HaloUpdatedDwell>(env_.updatedScheduler, env_.now)) {
    // The sink is a private base, so the conversion has to happen inside the class; make_unique
    // could not do it.
    HaloHoverSink& sink = *this;
    hover_ = std::make_unique<HaloHoverMachine>(
        HaloHoverMachine::Operations{env_.now, env_.after, env_.reduceMotion}, sink);
    const RuzoviredSettings settings = env_.loadSettings();
    position_ = settings.haloPosition;
    anchors_ = settings.haloAnchors;
}

HaloController::~HaloController() {
    // The observations are cut first so that no surface can start a render during teardown. The
    // hover machine, which was given this object as its sink, goes while the other members still
    // exist.
    QObject::disconnect(observation_);
    QObject::disconnect(cardObservation_);
    hover_.reset();
}

void HaloController::later(double seconds, std::function<void(HaloController&)> step) {
    QPointer<HaloController> weak(this);
    env_.after(seconds, [weak, step = std::move(step)] {
        if (weak) {
            step(*weak);
        }
    });
}

void HaloController::start() {
    env_.applyAppearance(env_.loadSettings().appearance);
    QPointer<HaloController> weak(this);
    // Once the controller is gone the answer is true, as no record of dismissals is left to hold a
    // card back.
    model_.setMayShowStuckCard(
        [weak](const Uuid& id, Instant now) { return !weak || weak->mayShowStuckCard(id, now); });
    model_.setHaloSettingsDidChange([weak](const RuzoviredSettings& settings) {
        if (weak) {
            weak->applySettings(settings);
        }
    });
    model_.setShowHaloStopCard([weak] {
        if (weak) {
            weak->setStopStage(HaloStopStage::ask);
        }
    });
    HaloModel* model = &model_;
    model_.setOnRecordingAutoStopped(
        [model](const RecordingAutoStop& stop) { model->showHaloAutoStopNote(stop); });
    model_.setOnAutoStopSettled([weak](const RecordingAutoStop&, const AutoStopOutcome& outcome) {
        if (weak) {
            weak->autoStopSettled(outcome);
        }
    });
    observation_ = model_.observeHaloSurface(this, [this](const std::optional<HaloSurface>& surface) {
        // Consecutive equal surfaces render once.
        if (hasRendered_ && delivered_ == surface) {
            return;
        }
        // Needed beside delivered_, which starts empty: a first delivery of no surface would
        // otherwise look like a repeat, and the idle mark would not be drawn.
        hasRendered_ = true;
        delivered_ = surface;
        render(surface);
    });
    if (env_.followScreens) {
        env_.followScreens(*this, [this] { screensChanged(); });
    }
    // The job runs after this call has returned. If a card needed the panel before then,
    // prewarmPanel finds it built and does nothing.
    later(0, [](HaloController& self) { self.prewarmPanel(); });
}

void HaloController::render(const std::optional<HaloSurface>& surface) {
    // This observation belongs to the classify card drawn last; renderSurface makes a new one if
    // the next surface has such a card.
    QObject::disconnect(cardObservation_);
    const bool receiptHolding = holdsReceipt(surface);
    // A surface that does not yield ends the receipt for good, so it does not come back when that
    // surface clears.
    if (surface && !receiptHolding && isSentShown_) {
        isSentShown_ = false;
        sentDwell_.cancel();
    }
    // The stop stage lives only as long as the recording surface; if it were kept, the next
    // recording would open on the stop card.
    if (!isRecordingSurface(surface)) {
        resetHover();
        stopStage_.reset();
    }
    current_ = surface;
    if (!surface || !surface->get<HaloUpdatedNote>()) {
        stopUpdatedDwell();
    }
    // Returning before renderSurface means an update note that arrives behind the receipt starts
    // its dwell only when it is drawn, so none of its time is lost.
    if (isSentShown_ && (!surface || receiptHolding)) {
        HaloCardInput input;
        input.kind = HaloRootKind::sent;
        input.savedReceipt = isSavedReceipt_;
        show(std::move(input));
        return;
    }
    if (!surface) {
        if (idleMarkShown_) {
            HaloCardInput input;
            input.kind = HaloRootKind::idleMark;
            input.answers.onOpenMenu = [model = &model_] { model->openMenuFromHalo(); };
            show(std::move(input));
        } else {
            hidePanel();
        }
        return;
    }
    renderSurface(*surface);
}

std::optional<QRect> HaloController::shownFrame() const {
    if (!panel_ || !panel_->isVisible())
        return std::nullopt;
    return panel_->geometry();
}

void HaloController::setIdleMarkShown(bool shown) {
    // The flag is stored in either case, but only a real change draws. Before the first delivery
    // nothing is drawn, because that delivery reads the flag itself.
    if (std::exchange(idleMarkShown_, shown) != shown && hasRendered_)
        renderCurrent();
}

void HaloController::renderSurface(const HaloSurface& surface) {
    const auto* onboarding = surface.get<HaloOnboarding>();
    if (onboarding && updateOnboardingInPlace(*onboarding)) {
        return;
    }
    HaloCardInput input;
    if (onboarding) {
        // A new box is made only for a card that has to be shown anew; a step changed in place has
        // returned above, without going through show.
        onboardingBox_ = std::make_shared<HaloOnboardingBox>(*onboarding);
        input.onboardingBox = onboardingBox_;
    }
    input.kind = haloRootKind(surface, stopStage_);
    input.surface = surface;
    input.stopStage = stopStage_;
    if (const auto* classify = surface.get<HaloClassify>(); classify && classify->card) {
        QPointer<HaloController> weak(this);
        cardObservation_ = model_.observeClassifyCard(*classify->card, this, [weak] {
            if (weak) {
                weak->refitToContent(true);
            }
        });
    }
    if (const auto* note = surface.get<HaloUpdatedNote>()) {
        // Drawing the same note again, as a change of the idle mark does, leaves its running dwell
        // alone. A different note, or one whose dwell is no longer active, starts a new one.
        if (!(shownUpdatedNote_ == *note && updatedDwell_->isActive())) {
            beginUpdatedDwell(*note);
        }
    }
    if (const auto* recording = surface.get<HaloRecording>()) {
        input.isCalendarMeeting = HaloViewValues::isCalendarMeeting(recording->meetingExternalId);
        input.stopElapsedSeconds = model_.panel().elapsedSeconds().value_or(0);
        input.windowState = &windowState_;
        input.live = &model_.haloLive();
        input.pauseEnabled = model_.haloPauseEnabled();
    }
    if (const auto* note = surface.get<HaloAutoStopNote>()) {
        input.autoStopReason = HaloViewValues::autoStopReason(note->stop.callAppName);
    }
    input.answers = answersFor(surface);
    show(std::move(input));
}

void HaloController::show(HaloCardInput input) {
    PerfSignposts::Interval interval(PerfSignposts::kHaloShow);
    ++showCount_;
    HaloPanel& panel = existingPanel();
    // A drag interrupted by a new card still counts: the panel's present place is passed on before
    // applyFrame can move it.
    if (drag_.isDragging() && drag_.cutShort()) {
        panelDidMove(panel.pos());
    }
    // A visible card of the same kind takes the new input and stays. Two shows in a row of a newly
    // needed kind therefore add 2 to showCount_ but 1 to rootsCreated_.
    if (shownKind_ == input.kind && panel.isVisible() && panel.content()) {
        panel.content()->present(input);
    } else {
        std::unique_ptr<HaloCard> card = env_.cards->make(input.kind);
        ++rootsCreated_;
        card->present(input);
        panel.setContent(std::move(card));
        shownKind_ = input.kind;
    }
    forgetMeasuredSizes(*panel.content());
    applyFrame(QSizeF(panel.content()->sizeHint()), false, std::nullopt);
    // Each card holds its place anew: a window manager may have let the previous one slip.
    panel.orderFront();
}

HaloCard* HaloController::shownCard() const {
    return panel_ && panel_->isVisible() ? panel_->content() : nullptr;
}

HaloPanel& HaloController::existingPanel() {
    if (!panel_) {
        panel_ = std::make_unique<HaloPanel>(env_.loadSettings().hideWhileSharing, env_.compositorPresent);
        QPointer<HaloController> weak(this);
        panel_->onCancel = [weak] {
            if (weak) {
                weak->handleCancel();
            }
        };
    }
    return *panel_;
}

void HaloController::prewarmPanel() {
    if (panel_) {
        return;
    }
    existingPanel().prewarm();
    prewarmed_ = true;
    PerfSignposts::event(PerfSignposts::kHaloPanelPrewarmed);
}

void HaloController::hidePanel() {
    if (panel_) {
        panel_->orderOut();
        panel_->removeContent();
    }
    shownKind_.reset();
    shownContentSize_.reset();
}

void HaloController::applySettings(const RuzoviredSettings& settings) {
    position_ = settings.haloPosition;
    anchors_ = settings.haloAnchors;
    // Nothing is lost by returning here: a panel built later reads hideWhileSharing from the
    // loaded settings, and the position and anchors are already stored.
    if (!panel_) {
        return;
    }
    panel_->setHideWhileSharing(settings.hideWhileSharing);
    if (!panel_->isVisible()) {
        return;
    }
    // A new frame now would pull the panel away from the pointer, so the refit is left until the
    // drop.
    if (drag_.isLive()) {
        refitPendingAfterDrop_ = true;
        return;
    }
    applyFrame(QSizeF(panel_->size()), false, std::nullopt);
}

bool HaloController::mayShowStuckCard(const Uuid& recordingId, Instant now) const {
    const auto found = stuckDismissedAt_.find(recordingId);
    // The quiet time is kept per recording and its end is included: a card dismissed at 10:00 may
    // show again from exactly 11:00. A recording that was never dismissed has no entry and may
    // show at once.
    return found == stuckDismissedAt_.end() || now - found->second >= kStuckCardQuiet;
}

void HaloController::autoStopSettled(const AutoStopOutcome& outcome) {
    const auto* finalized = std::get_if<AutoStopOutcome::Finalized>(&outcome.value);
    if (!finalized) {
        return;
    }
    // Read before the note is ended below, since that can change the model's surface.
    const auto surface = model_.haloSurface();
    const bool noteShown = surface && surface->get<HaloAutoStopNote>();
    if (!finalized->kept) {
        model_.endHaloAutoStopNote(false);
        return;
    }
    // Begun before the note ends, so that when the model clears the surface, render finds the
    // receipt set and draws it instead of hiding the panel.
    beginSentRow(false);
    model_.endHaloAutoStopNote(true);
    if (!noteShown && !current_) {
        render(std::nullopt);
    }
}

// Hover.

bool HaloController::showsRecording() const {
    return isRecordingSurface(current_);
}

bool HaloController::showsStopStage() const {
    return stopStage_.has_value();
}

void HaloController::hoverFlagsChanged(bool isHovered, bool isHoverContentVisible, double fadeSeconds) {
    // On entry the content flag is set first, so whatever reacts to the hovered flag reads its new
    // value. On leaving, hovered goes off first, so whatever reacts to the content flag already
    // finds it off.
    if (isHovered) {
        windowState_.setHoverContentVisible(isHoverContentVisible, fadeSeconds);
        windowState_.setHovered(true);
    } else {
        windowState_.setHovered(false);
        windowState_.setHoverContentVisible(isHoverContentVisible, fadeSeconds);
    }
}

void HaloController::pointerHover(bool inside) {
    hover_->pointerHover(inside);
}

void HaloController::resetHover() {
    if (hover_) {
        hover_->resetHover();
    }
}

// The receipt and the update note.

void HaloController::beginSentRow(bool saved) {
    isSentShown_ = true;
    isSavedReceipt_ = saved;
    stopStage_.reset();
    QPointer<HaloController> weak(this);
    sentDwell_.begin([weak] {
        if (weak && weak->isSentShown_) {
            // Cleared before drawing, or render would put the receipt up again.
            weak->isSentShown_ = false;
            weak->sentDwell_.cancel();
            weak->renderCurrent();
        }
    });
    // A surface cleared before the receipt began is rendered now, or the receipt would never show.
    if (holdsReceipt(current_) || !current_) {
        // Over any other surface the receipt waits: while its dwell lasts, it shows if the next
        // render brings no surface or one that yields.
        renderCurrent();
    }
}

void HaloController::beginUpdatedDwell(const HaloUpdatedNote& note) {
    shownUpdatedNote_ = note;
    QPointer<HaloController> weak(this);
    // A note with lines to read gets twice the dwell of one without, 8 against 4.
    updatedDwell_->begin(note.lines.empty() ? 4 : 8, [weak] {
        if (weak) {
            weak->endUpdatedNote();
        }
    });
}

void HaloController::stopUpdatedDwell() {
    updatedDwell_->cancel();
    // With the note forgotten, the same note gets a full dwell if it is shown again.
    shownUpdatedNote_.reset();
}

void HaloController::endUpdatedNote() {
    stopUpdatedDwell();
    model_.dismissHaloUpdatedNote();
}

// The stop stage and Escape.

void HaloController::setStopStage(std::optional<HaloStopStage> stage) {
    if (!isRecordingSurface(current_) || stage == stopStage_) {
        return;
    }
    stopStage_ = stage;
    // Comes after the new stage is stored, so showsStopStage already answers with it if asked
    // during the reset.
    resetHover();
    renderCurrent();
}

void HaloController::handleCancel() {
    // Escape goes to the first layer that applies: the stop stage, then the receipt, then whatever
    // surface the model holds.
    if (isRecordingSurface(current_) && stopStage_) {
        // Steps back one stage at a time: the first Escape turns confirm into ask, and the second
        // leaves the stop card for the recording itself.
        setStopStage(*stopStage_ == HaloStopStage::confirm ? std::optional(HaloStopStage::ask)
                                                           : std::nullopt);
        return;
    }
    if (isSentShown_) {
        isSentShown_ = false;
        sentDwell_.cancel();
        renderCurrent();
        return;
    }
    auto surface = model_.haloSurface();
    if (const auto* stuck = surface ? surface->get<HaloStuckRecording>() : nullptr) {
        dismissStuck(stuck->row.id);
        return;
    }
    if (const auto* classify = surface ? surface->get<HaloClassify>() : nullptr) {
        // An open discard question is closed first. With none open, an untouched card is cleared,
        // while a touched one stays, so Escape does not drop what was entered.
        if (classify->card && model_.classifyDiscardConfirmShown(*classify->card)) {
            model_.setPendingDiscardConfirmShown(false);
        } else if (classify->card && model_.classifyIsUntouched(*classify->card)) {
            model_.clearPendingClassification();
            model_.syncHaloClassify();
        }
        return;
    }
    surface = model_.haloSurface();
    if (const auto* consent = surface ? surface->get<HaloConsent>() : nullptr;
        consent && consent->answersConsentGate) {
        // A consent card that does not answer the gate is not closed here and goes on to the call
        // or nudge dismissal at the end.
        model_.closeHaloConsentGate();
        return;
    }
    surface = model_.haloSurface();
    if (surface && surface->get<HaloSignIn>()) {
        model_.closeHaloSignIn();
        return;
    }
    if (surface && surface->get<HaloOnboarding>()) {
        model_.finishOnboarding();
        return;
    }
    if (surface && surface->get<HaloChecklist>()) {
        model_.closeHaloChecklist();
        return;
    }
    // Escape leaves this note up; without the return it would reach the dismissals below.
    if (surface && surface->get<HaloAutoStopNote>()) {
        return;
    }
    if (surface && surface->unplannedCallId()) {
        model_.dismissHaloCall();
    } else {
        model_.dismissHaloNudge();
    }
}

void HaloController::dismissStuck(const Uuid& recordingId) {
    // Recorded before the model is told, so the quiet time already holds if the model asks
    // mayShowStuckCard during the dismissal.
    stuckDismissedAt_[recordingId] = env_.wallNow();
    model_.dismissHaloStuckCard();
}

}  // namespace ruzovired
