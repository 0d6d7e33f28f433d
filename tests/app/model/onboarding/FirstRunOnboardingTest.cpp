/*
 * Drives the first-run flow directly, with each collaborator replaced by a double the test
 * controls. A launch queues a check on the main executor; draining it either shows the welcome or
 * marks the first run complete. From there the stage moves from welcome through sign-in and
 * permissions to done, and finishing completes the run and may open the menu. The scripted model
 * supplies the sign-in phase, pairing and grants the flow reads, and records the calls it makes,
 * so its fields are set before the step that reads them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/TempDir.h"
#include "consent/FirstRunState.h"
#include "consent/UpdateNoteState.h"
#include "halo/timing/doubles/ManualHaloDelayScheduler.h"
#include "model/doubles/RecordingModelFlows.h"
#include "model/doubles/ScriptedFirstRunOnboardingModel.h"
#include "model/onboarding/FirstRunOnboarding.h"
#include "settings/doubles/InMemoryUserDefaults.h"
#include "support/Uuid.h"
#include "support/doubles/ManualExecutor.h"

namespace ruzovired::testing {
namespace {

using Stage = HaloOnboardingFlow::Stage;
using Calls = std::vector<std::string>;

// The first run on its own, over a scripted model: preferences in memory, a launch check run when
// the main executor is drained, a done dwell fired by hand and a menu opener that counts.
class FirstRunOnboardingTest : public ::testing::Test {
  protected:
    // Copies the fixture's current shared pointers, so a test that swaps defaults for a fresh
    // store must do so before it calls this; a flow built earlier keeps the old one.
    FirstRunOnboarding::Dependencies dependencies() {
        return {.mainExecutor = main,
                .flows = flows,
                .defaults = defaults,
                .now = [] { return FirstRunOnboarding::Instant{}; },
                .doneDwell = doneDwell,
                .openMenu = [this] { ++menuOpenings; },
                .updateNoteVersion = "2.4.0"};
    }
    FirstRunOnboarding& build() { return build(dependencies()); }
    // Replaces the previous flow, so table-driven tests start each case with a new one. The model
    // is passed by reference and is not renewed here; cases that need a blank model assign it
    // themselves.
    FirstRunOnboarding& build(FirstRunOnboarding::Dependencies deps) {
        flow = std::make_shared<FirstRunOnboarding>(std::move(deps), model);
        return *flow;
    }
    // presentIfNeeded() leaves the check on the main executor, so nothing is decided until the
    // drain. Tests that need to act between the two steps call them separately.
    void launch() {
        flow->presentIfNeeded();
        main->drain();
    }
    // Empty both when nothing is shown and when the surface is some other card, so comparing the
    // result with a step kind is false in either case.
    std::optional<HaloOnboarding::Step::Kind> shownStep() const {
        const auto* onboarding = model.surface ? model.surface->get<HaloOnboarding>() : nullptr;
        return onboarding ? std::optional(onboarding->step.kind()) : std::nullopt;
    }

    ScriptedFirstRunOnboardingModel model;
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::shared_ptr<RecordingModelFlows> flows = std::make_shared<RecordingModelFlows>();
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<ManualHaloDelayScheduler> doneDwell = std::make_shared<ManualHaloDelayScheduler>();
    // Declared after the model and the doubles, so it is destroyed before the model it refers to.
    std::shared_ptr<FirstRunOnboarding> flow;
    int menuOpenings = 0;
};

// Each case takes a full set of dependencies and removes one, so the exception can be put down to
// that one. Preferences are not in the list: a flow can be built without them, and then runs no
// launch check.
TEST_F(FirstRunOnboardingTest, BuildingWithoutACollaboratorIsRefused) {
    using Deps = FirstRunOnboarding::Dependencies;
    const struct {
        const char* name;
        std::function<void(Deps&)> drop;
    } cases[] = {
        {"main executor", [](Deps& d) { d.mainExecutor.reset(); }},
        {"flows", [](Deps& d) { d.flows.reset(); }},
        {"clock", [](Deps& d) { d.now = nullptr; }},
        {"done dwell", [](Deps& d) { d.doneDwell.reset(); }},
        {"menu opener", [](Deps& d) { d.openMenu = nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto deps = dependencies();
        c.drop(deps);
        EXPECT_THROW(FirstRunOnboarding(std::move(deps), model), std::invalid_argument);
    }
}

TEST_F(FirstRunOnboardingTest, TheLaunchWelcomesOnlyAComputerNeitherPairedNorWithRecordings) {
    const TempDir root;
    const struct {
        const char* name;
        std::function<void(ScriptedFirstRunOnboardingModel&)> arrange;
        bool welcomed;
    } cases[] = {
        {"nothing yet", [](ScriptedFirstRunOnboardingModel&) {}, true},
        {"a recordings folder that is missing",
         [&root](ScriptedFirstRunOnboardingModel& m) { m.folders = {root / "missing"}; }, true},
        {"paired", [](ScriptedFirstRunOnboardingModel& m) { m.paired = true; }, false},
        {"a recording runs", [](ScriptedFirstRunOnboardingModel& m) { m.recording = true; }, false},
        {"a recording folder",
         [&root](ScriptedFirstRunOnboardingModel& m) {
             // A folder named with a UUID is what counts as a recording. The missing folder is
             // listed ahead of the real root, so the check has to get past it to find this one.
             std::filesystem::create_directories(root / Uuid::random().string());
             m.folders = {root / "missing", root.path()};
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The model, the preferences and the call log are all renewed, since a first run completed
        // by one case would otherwise stop the launch check of the next.
        model = ScriptedFirstRunOnboardingModel{};
        defaults = std::make_shared<InMemoryUserDefaults>();
        flows->calls.clear();
        c.arrange(model);
        build();
        launch();
        EXPECT_EQ(flows->count("refreshPermissionGrants"), 1u) << "the grants are read before the welcome";
        EXPECT_EQ(flow->runs(), c.welcomed);
        // Both sides are booleans: for a paired computer shownStep() is empty, the comparison
        // gives false, and that equals welcomed.
        EXPECT_EQ(shownStep() == HaloOnboarding::Step::Kind::welcome, c.welcomed);
        EXPECT_EQ(flow->isComplete(), !c.welcomed) << "a later run completes the first at once";
        EXPECT_EQ(UpdateNoteState(*defaults).lastSeenVersion().has_value(), c.welcomed)
            << "the welcome stands in for the update note";
    }
}

TEST_F(FirstRunOnboardingTest, NoLaunchCheckRunsWithoutPreferencesOnceCompleteOrOnceTheFlowIsGone) {
    // The three points at which a check can be stopped: preferences absent at build, the first run
    // already complete, and the flow destroyed while its check is still queued.
    enum class Before { noPreferences, complete, flowGone };
    const struct {
        const char* name;
        Before before;
    } cases[] = {
        {"no preferences", Before::noPreferences},
        {"complete", Before::complete},
        {"gone before the check", Before::flowGone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults = std::make_shared<InMemoryUserDefaults>();
        flows->calls.clear();
        auto deps = dependencies();
        if (c.before == Before::noPreferences)
            deps.defaults.reset();
        if (c.before == Before::complete)
            FirstRunState(*defaults).markComplete();
        // The check is queued here but not run, which leaves room to destroy the flow before the
        // drain below.
        build(std::move(deps)).presentIfNeeded();
        // Drops the fixture's pointer to the flow; the queued task must neither keep it alive for
        // the check nor touch it afterwards.
        if (c.before == Before::flowGone)
            flow.reset();
        main->drain();
        EXPECT_EQ(flows->count("refreshPermissionGrants"), 0u);
        EXPECT_FALSE(model.surface);
    }
}

// Each row sets what the model reports and the stage to start from. Being paired is not enough to
// leave sign-in: while the card still shows its paired confirmation the stage stays, and once that
// is over it becomes permissions. A computer paired from the keyring has no confirmation to wait
// for and moves on directly.
TEST_F(FirstRunOnboardingTest, AStageAdvancesOnlyOnceTheSignInHasSettled) {
    const struct {
        const char* name;
        Stage from;
        SignInPhase phase;
        bool paired;
        bool cardShowsPaired;
        Stage to;
    } cases[] = {
        {"welcome, signed out", Stage::welcome(), {}, false, false, Stage::welcome()},
        {"welcome, a sign-in begun elsewhere", Stage::welcome(),
         SignInPhase{SignInPhase::WaitingForBrowser{}}, false, false, Stage::signIn()},
        {"sign-in, registering", Stage::signIn(), SignInPhase{SignInPhase::Registering{}}, false, false,
         Stage::signIn()},
        {"sign-in, paired, confirmation held", Stage::signIn(), SignInPhase{SignInPhase::Paired{"d-1"}}, true,
         true, Stage::signIn()},
        {"sign-in, paired, confirmation over", Stage::signIn(), SignInPhase{SignInPhase::Paired{"d-1"}}, true,
         false, Stage::permissions()},
        {"sign-in, paired from the keyring", Stage::signIn(), {}, true, false, Stage::permissions()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.phase = c.phase;
        model.paired = c.paired;
        model.cardShowsPaired = c.cardShowsPaired;
        // The stage is written straight into the onboarding, which skips the launch check and the
        // steps before it.
        build().onboarding().stage = c.from;
        ASSERT_TRUE(flow->advanced());
        EXPECT_EQ(flow->onboarding().stage, c.to);
    }
}

TEST_F(FirstRunOnboardingTest, ContinueShowsTheNextMeetingThenTheDwellCompletesTheFirstRunAndOpensTheMenu) {
    model.paired = true;
    model.next = HaloMenuStatus::MeetingLine{"m-1", "Design review", "10:30"};
    build().onboarding().stage = Stage::permissions();
    flow->continueToDone();
    // The first press has already moved the stage to done, so this one must not schedule another
    // dwell or restart the first.
    flow->continueToDone();
    // The line is built from the meeting's title and time: "Design review" and "10:30" give "Next:
    // Design review · 10:30".
    EXPECT_EQ(flow->onboarding().stage, Stage::done("Next: Design review \u00b7 10:30"));
    EXPECT_EQ(shownStep(), HaloOnboarding::Step::Kind::done);
    EXPECT_EQ(doneDwell->pendingDelay(), FirstRunOnboarding::doneSeconds);
    EXPECT_EQ(doneDwell->scheduleCount(), 1) << "a second press does nothing";
    EXPECT_FALSE(flow->isComplete());
    // Drops the calls made while showing the done step, so the list compared below holds just what
    // the end of the dwell causes.
    model.calls.clear();

    ASSERT_TRUE(doneDwell->fire());
    EXPECT_TRUE(flow->isComplete());
    EXPECT_FALSE(flow->runs());
    // "hide" comes first because the surface on show is the onboarding's own; the next test shows
    // another card and expects no such call.
    EXPECT_EQ(model.calls, (Calls{"hide", "forget card", "sync card"}));
    EXPECT_EQ(menuOpenings, 1);
}

// The phase at the moment of finishing picks the call: with no sign-in under way the card is
// forgotten, while one in progress has its card kept away. A running recording changes neither,
// but stops the menu from opening.
TEST_F(FirstRunOnboardingTest, FinishingKeepsARunningSignInsCardAwayAndARecordingKeepsTheMenuShut) {
    const struct {
        const char* name;
        SignInPhase phase;
        bool recording;
        Calls calls;
        int menuOpenings;
    } cases[] = {
        {"signed out", {}, false, {"forget card", "sync card"}, 1},
        {"signing in", SignInPhase{SignInPhase::PickOrg{}}, false, {"card away", "sync card"}, 1},
        {"recording", {}, true, {"forget card", "sync card"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        menuOpenings = 0;
        model.calls.clear();
        model.phase = c.phase;
        model.recording = c.recording;
        // A nudge instead of an onboarding step, so a "hide" in the recorded calls would mean the
        // flow removed a card it does not own.
        model.surface = HaloSurface(HaloNudge{"m-1"});
        build().onboarding().stage = Stage::welcome();
        flow->finish();
        EXPECT_EQ(model.calls, c.calls) << "a card that is not the onboarding's stays";
        EXPECT_EQ(menuOpenings, c.menuOpenings);
        // The first call ended the run, so this one finds nothing to finish and the menu count
        // must stay as it was.
        flow->finish();
        EXPECT_EQ(menuOpenings, c.menuOpenings) << "finishing twice ends once";
    }
}

TEST_F(FirstRunOnboardingTest, TheSignInButtonBeginsTheUsersAttemptAndSyncsTheCard) {
    build().onboarding().stage = Stage::signIn();
    flow->beginSignIn();
    // The order matters: the attempt has to be begun before the sync, so that the card is synced
    // against the new attempt.
    EXPECT_EQ(model.calls, (Calls{"begin sign-in", "sync card"}));
}

TEST_F(FirstRunOnboardingTest, AChangedGrantRepublishesThePermissionsStep) {
    build().onboarding().stage = Stage::permissions();
    flow->sync();
    ASSERT_TRUE(model.grantsChanged);
    // Changing the field alone tells the flow nothing; the republish comes from calling the hook
    // on the next line.
    model.shownGrants.microphone = true;
    model.grantsChanged();
    const auto* shown = model.surface ? model.surface->get<HaloOnboarding>() : nullptr;
    // grants() has a value for the permissions step, so this check also guards the dereference
    // below.
    ASSERT_TRUE(shown && shown->step.grants());
    EXPECT_TRUE(shown->step.grants()->microphone);
}

}  // namespace
}  // namespace ruzovired::testing
