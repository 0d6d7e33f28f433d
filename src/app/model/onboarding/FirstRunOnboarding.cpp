/*
 * Drives a first launch from a stored decision to a finished flag by moving one stage value and
 * publishing the surface that matches it. The decision either marks the first run complete or sets
 * the welcome stage; from then on button handlers and grant changes end in sync(), which lets
 * advanced() move the stage and then offers the result to the panel. An unset stage means that
 * nothing runs, so sync() and finish() return early. Work put off to a later turn holds only a
 * weak pointer to the flow.
 */
#include "model/onboarding/FirstRunOnboarding.h"

#include <set>

#include "consent/FirstRunState.h"
#include "consent/UpdateNoteState.h"
#include "halo/timing/HaloDelayScheduler.h"
#include "model/CentralModelFlows.h"
#include "model/RequiredCollaborator.h"
#include "model/onboarding/FirstRunOnboardingModel.h"
#include "storage/MoverFileSystem.h"
#include "storage/RecordingStore.h"
#include "storage/RecordingsFolderMover.h"
#include "support/Executor.h"

namespace ruzovired {
namespace {

bool signInInProgress(const SignInPhase& phase) {
    return phase.is<SignInPhase::PickOrg>() || phase.is<SignInPhase::WaitingForBrowser>() ||
           phase.is<SignInPhase::Registering>();
}

// The onboarding takes the panel only from nothing, a stuck upload, the update note or its own
// earlier step; every other card is the user's business first.
bool onboardingMayReplace(const std::optional<HaloSurface>& shown) {
    return !shown || shown->get<HaloStuckRecording>() || shown->get<HaloUpdatedNote>() ||
           shown->get<HaloOnboarding>();
}

}  // namespace

// deps_ is declared before onboarding_, so the dwell is read from the filled member; the
// moved-from parameter would give a null pointer here.
FirstRunOnboarding::FirstRunOnboarding(Dependencies dependencies, FirstRunOnboardingModel& model)
    : deps_(std::move(dependencies)), model_(model), onboarding_(deps_.doneDwell) {
    requireCollaborator("FirstRunOnboarding", deps_.mainExecutor, "a main executor");
    requireCollaborator("FirstRunOnboarding", deps_.flows, "the model's flows");
    requireCollaborator("FirstRunOnboarding", deps_.now, "a clock");
    requireCollaborator("FirstRunOnboarding", deps_.doneDwell, "a done dwell scheduler");
    requireCollaborator("FirstRunOnboarding", deps_.openMenu, "a menu opener");
    onboarding_.openMenu = deps_.openMenu;
    model_.observeGrants([this] { sync(); });
}

void FirstRunOnboarding::presentIfNeeded() {
    if (!deps_.defaults || FirstRunState(*deps_.defaults).isComplete())
        return;
    std::weak_ptr<FirstRunOnboarding> weak = weak_from_this();
    deps_.mainExecutor->post([weak] {
        const auto self = weak.lock();
        // Checked again because the first run may have been completed between the post and this
        // turn.
        if (!self || FirstRunState(*self->deps_.defaults).isComplete())
            return;
        self->deps_.flows->refreshPermissionGrants();
        self->applyDecision(FirstRunDecision::Moment::launch);
    });
}

void FirstRunOnboarding::applyDecision(FirstRunDecision::Moment moment) {
    if (!deps_.defaults)
        return;
    FirstRunState firstRun(*deps_.defaults);
    const auto decision =
        FirstRunDecision::decide(firstRun.isComplete(), moment, model_.isPaired(), hasRecordings());
    if (decision.kind == FirstRunDecision::Kind::markComplete) {
        firstRun.markComplete();
        return;
    }
    if (decision.kind != FirstRunDecision::Kind::presentOnboarding)
        return;
    if (deps_.updateNoteVersion)
        UpdateNoteState(*deps_.defaults).markSeen(*deps_.updateNoteVersion);
    // A second decision to present leaves a running stage alone, so a user already at permissions
    // is not sent back to the welcome.
    if (!firstRun.isComplete() && !onboarding_.stage) {
        onboarding_.stage = HaloOnboardingFlow::Stage::welcome();
        sync();
    }
}

bool FirstRunOnboarding::isComplete() const {
    return deps_.defaults && FirstRunState(*deps_.defaults).isComplete();
}

// A listing that fails only moves on to the next test.
bool FirstRunOnboarding::hasRecordings() const {
    if (model_.recordingRuns())
        return true;
    if (const auto store = model_.recordingStore()) {
        try {
            if (!store->list().items.empty())
                return true;
        } catch (const std::exception&) {
        }
    }
    // Normalizing is purely textual and lets the set drop repeats: "/a/./b" and "/a/b" become one
    // entry and are listed once.
    std::set<std::filesystem::path> folders;
    for (const auto& folder : model_.recordingFolders())
        folders.insert(folder.lexically_normal());
    const auto files = RecordingsFolderMover::FileSystem::live();
    for (const auto& folder : folders) {
        // The try sits inside the loop so that one unreadable folder does not keep the next from
        // being looked at.
        try {
            if (!files.itemDirectories(folder).empty())
                return true;
        } catch (const std::exception&) {
        }
    }
    return false;
}

std::optional<HaloOnboarding> FirstRunOnboarding::advanced() {
    auto& stage = onboarding_.stage;
    if (!stage)
        return std::nullopt;
    using Stage = HaloOnboardingFlow::Stage;
    // Not a plain getter: the stage itself may change here. The else limits a call to one move. On
    // a paired computer with no attempt running, getStarted() sets sign-in and its sync() turns
    // that into permissions at once, so the sign-in step is not shown.
    if (stage->kind == Stage::Kind::signIn && pairingSettled())
        stage = Stage::permissions();
    else if (stage->kind == Stage::Kind::welcome && signInInProgress(model_.signInPhase()))
        stage = Stage::signIn();
    switch (stage->kind) {
        case Stage::Kind::welcome:
            return HaloOnboarding{HaloOnboarding::Step::welcome()};
        case Stage::Kind::signIn:
            return HaloOnboarding{HaloOnboarding::Step::signIn(model_.signInStep())};
        case Stage::Kind::permissions:
            return HaloOnboarding{HaloOnboarding::Step::permissions(model_.grants())};
        case Stage::Kind::done:
            break;
    }
    return HaloOnboarding{HaloOnboarding::Step::done(stage->nextLine)};
}

void FirstRunOnboarding::sync() {
    // The stage advances before the panel is looked at, so it can move on while another card is
    // showing.
    auto step = advanced();
    if (!step)
        return;
    HaloSurface candidate(std::move(*step));
    const auto shown = model_.haloSurface();
    if (shown == candidate || !onboardingMayReplace(shown))
        return;
    model_.setHaloSurface(std::move(candidate));
}

// Being paired is not enough: while the card still shows its confirmation, or a new attempt is
// under way on a paired computer, the sign-in step stays.
bool FirstRunOnboarding::pairingSettled() const {
    const SignInPhase& phase = model_.signInPhase();
    if (model_.signInCardShowsPaired() || signInInProgress(phase))
        return false;
    return model_.isPaired() || phase.is<SignInPhase::Paired>();
}

void FirstRunOnboarding::getStarted() {
    // A press that arrives after the stage has moved on is ignored instead of pulling the flow
    // back.
    if (!onboarding_.isAt(HaloOnboardingFlow::Stage::Kind::welcome))
        return;
    onboarding_.stage = HaloOnboardingFlow::Stage::signIn();
    sync();
}

void FirstRunOnboarding::beginSignIn() {
    model_.beginSignIn();
    model_.syncSignInCard();
}

void FirstRunOnboarding::continueToDone() {
    if (!onboarding_.isAt(HaloOnboardingFlow::Stage::Kind::permissions))
        return;
    std::optional<std::string> nextLine;
    // A meeting titled "Standup" with time "10:30" gives "Next: Standup · 10:30". The text is
    // stored in the stage, so later syncs show the same line.
    if (const auto next = model_.nextMeeting(deps_.now()))
        nextLine = "Next: " + next->title + " \u00b7 " + next->time;
    onboarding_.stage = HaloOnboardingFlow::Stage::done(std::move(nextLine));
    sync();
    onboarding_.doneDwell->cancel();
    std::weak_ptr<FirstRunOnboarding> weak = weak_from_this();
    onboarding_.doneDwell->schedule(doneSeconds, [weak] {
        if (const auto self = weak.lock())
            self->finish();
    });
}

void FirstRunOnboarding::finish() {
    if (!onboarding_.stage)
        return;
    // Cleared before the panel and the card are touched, so that a sync() set off by those calls
    // finds no stage and cannot publish the onboarding again. It also turns a second finish() into
    // a no-op.
    onboarding_.stage.reset();
    onboarding_.doneDwell->cancel();
    if (deps_.defaults)
        FirstRunState(*deps_.defaults).markComplete();
    // Only an onboarding surface is removed; a card that took the panel meanwhile stays.
    if (const auto shown = model_.haloSurface(); shown && shown->get<HaloOnboarding>())
        model_.setHaloSurface(std::nullopt);
    // An attempt may still be running when the user finishes early, and its card must then not pop
    // up in place of the onboarding; otherwise the card's finished attempt is dropped.
    if (signInInProgress(model_.signInPhase()))
        model_.keepSignInCardAway();
    else
        model_.forgetSignInCard();
    model_.syncSignInCard();
    if (!model_.recordingRuns())
        onboarding_.openMenu();
}

}  // namespace ruzovired
