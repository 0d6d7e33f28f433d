/*
 * Checks how the built model and its server stack fit together across a first build, a rebuild, a
 * sign-out and a build whose clients fail. Pairing the keyring before the build gives the model
 * its server clients and polling; without it there is no outcome sweep to run. The tests compare
 * what the model holds before and after each step, and count sessions, pollers, log lines and
 * queued background work through the fixture.
 */
#include "app/model/ModelTestFixture.h"
#include "model/HaloCallDetectionSnapshot.h"
#include "model/ModelFlowMap.h"
#include "model/account/PairingCredentials.h"
#include "model/account/SignOutFlow.h"
#include "model/owed/OwedRequests.h"
#include "model/services/ServerStack.h"
#include "notifications/notes/NotesReadyGate.h"

namespace ruzovired::testing {
namespace {

class MenuBarModelWiring : public ModelTestFixture {
  protected:
    // Whether the model holds each client of a paired build, the owed-request drain and the re-mint.
    static std::vector<bool> serverClientsHeld(const MenuBarModel& built) {
        // Seven answers in a fixed order; the tests compare them with a vector of seven equal
        // values, so an entry added here has to be matched there.
        return {built.flowMap().serverStack().adhocClient() != nullptr,
                built.flowMap().serverStack().dealsClient() != nullptr,
                built.flowMap().serverStack().itemActionClient() != nullptr,
                built.flowMap().serverStack().calendarSelectionsClient() != nullptr,
                built.flowMap().serverStack().meetingHideClient() != nullptr,
                built.flowMap().owedRequests().drain() != nullptr,
                static_cast<bool>(built.flowMap().serverStack().remintAuthorization())};
    }

    // Stops the pipeline before starting it again on the same model. The clients are not cleared
    // in between, unlike at a sign-out.
    void rebuild(MenuBarModel& built) {
        built.flowMap().serverStack().stopCapturePipeline();
        built.flowMap().serverStack().startConsentAndCapture(testEnvironment());
    }
};

TEST_F(MenuBarModelWiring, ARebuildWhileRecordingKeepsTheRunningSessionAndReplacesTheRest) {
    pairKeyring();
    auto& built = build();
    ASSERT_EQ(sessions.size(), 1u);
    // Marked as running before the rebuild, because that is when the choice to keep or replace the
    // session is made.
    sessions.front()->running = true;
    // These copies keep the first store and gate alive after the rebuild. The new store therefore
    // cannot reuse the old address, and the old gate can still be asked whether it closed.
    const auto firstStore = built.flowMap().serverStack().recordingStore();
    const auto firstGate = built.flowMap().serverStack().notesReadyGate();

    rebuild(built);

    EXPECT_EQ(logs.count("rebuild: a recording is running; its session is kept"), 1);
    EXPECT_EQ(built.recordingSession(), sessions.front());
    EXPECT_EQ(sessions.size(), 1u);
    EXPECT_NE(built.flowMap().serverStack().recordingStore(), firstStore);
    EXPECT_FALSE(firstGate->isOpen()) << "the old notes gate closed with the pipeline";
    EXPECT_TRUE(built.flowMap().serverStack().notesReadyGate()->isOpen());
    EXPECT_EQ(pollers->size(), 2u);
    EXPECT_EQ(logs.countContaining("recovery: recovered="), 1) << "launch recovery runs once per process";
}

TEST_F(MenuBarModelWiring, AnIdleSessionIsReplacedAtARebuild) {
    pairKeyring();
    auto& built = build();
    rebuild(built);
    EXPECT_EQ(sessions.size(), 2u);
    EXPECT_EQ(built.recordingSession(), sessions.back());
    EXPECT_EQ(logs.count("rebuild: a recording is running; its session is kept"), 0);
}

TEST_F(MenuBarModelWiring, ServerClientsThatCannotBeBuiltLeaveCaptureWithoutPolling) {
    // Has to be set before the build, which is when the clients are made.
    clientsFail = true;
    pairKeyring();
    auto& built = build();
    EXPECT_EQ(logs.countContaining("consent: no authorization client — "), 1);
    EXPECT_FALSE(logs.contains("client refused for the test")) << "the description is private";
    EXPECT_TRUE(pollers->empty());
    EXPECT_FALSE(built.haloCallSnapshot().paired());
    EXPECT_NE(built.flowMap().serverStack().recordingStore(), nullptr);
    // Recording does not depend on the server clients: the store and one session exist although no
    // client could be made.
    EXPECT_EQ(sessions.size(), 1u);
}

TEST_F(MenuBarModelWiring, APairedBuildHoldsEveryServerClientAndSignOutDropsThem) {
    pairKeyring();
    auto& built = build();

    EXPECT_EQ(serverClientsHeld(built), std::vector<bool>(7, true));
    EXPECT_TRUE(built.haloCallSnapshot().paired());
    EXPECT_EQ(flows->count("kickAdhocOwedDrain"), 1u) << "what the last run owed is sent once";

    built.flowMap().signOut().confirm();

    EXPECT_EQ(serverClientsHeld(built), std::vector<bool>(7, false));
    EXPECT_FALSE(built.haloCallSnapshot().paired());
    // Still 1: signing out must not send owed requests again.
    EXPECT_EQ(flows->count("kickAdhocOwedDrain"), 1u);
}

TEST_F(MenuBarModelWiring, TheRefreshAheadOutlivesClientsThatCannotBeBuiltAndIsSharedByABuild) {
    clientsFail = true;
    pairKeyring();
    auto& built = build();

    EXPECT_EQ(refreshersMade, 1) << "one refresher per build, for both clients and the refresh ahead";
    // The callable must exist before it is run; calling an empty one would throw as well and let
    // the next check pass for the wrong reason.
    ASSERT_TRUE(built.flowMap().pairingCredentials().refreshAhead());
    // The first call fetches the callable and the second pair of parentheses runs it.
    EXPECT_ANY_THROW(built.flowMap().pairingCredentials().refreshAhead()())
        << "the refresher's failure reaches the caller";
    EXPECT_EQ(serverClientsHeld(built), std::vector<bool>(7, false));
    EXPECT_EQ(flows->count("kickAdhocOwedDrain"), 0u);
}

TEST_F(MenuBarModelWiring, UploadsAreRedrivenAheadOnlyWhereAnOutcomeSweepExists) {
    auto& unpaired = build();
    // The build may leave other work queued, so the checks compare with this number instead of
    // zero.
    const auto before = background->pending();
    unpaired.flowMap().serverStack().redriveUploadsAhead();
    EXPECT_EQ(background->pending(), before) << "no sweep: nothing to run";

    // From here on the same model is paired, although the reference keeps its name; the second
    // start gives it the sweep.
    pairKeyring();
    unpaired.flowMap().serverStack().startConsentAndCapture(testEnvironment());
    const auto paired = background->pending();
    unpaired.flowMap().serverStack().redriveUploadsAhead();
    EXPECT_EQ(background->pending(), paired + 1) << "one pass of the sweep, off the main thread";
}

}  // namespace
}  // namespace ruzovired::testing
