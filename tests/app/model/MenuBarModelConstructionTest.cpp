/*
 * Builds the menu bar model on a scripted keyring with manual timers and checks what its start
 * brings up. Building reads nothing; the start reads the keyring, and a complete pairing together
 * with a configuration brings up the server stack with one poller and one session. A locked
 * keyring leaves the matter open until a retry timer or an activation of the application reads it
 * again. Tests fill or lock the keyring before they call build(), which also starts the model.
 */
#include "app/model/ModelTestFixture.h"
#include "consent/AuthorizationStore.h"
#include "halo/HaloModel.h"
#include "model/ApplicationFlows.h"
#include "model/HaloCallDetectionSnapshot.h"
#include "model/ModelFlowMap.h"
#include "model/owed/OwedRequests.h"
#include "model/services/ServerStack.h"

namespace ruzovired::testing {
namespace {

using MenuBarModelConstruction = ModelTestFixture;

TEST_F(MenuBarModelConstruction, BuildingTheModelReadsNoKeyringAndItsOneStartBringsThePairedStackUp) {
    pairKeyring();
    // Constructed directly, since build() would start the model as well and hide what construction
    // alone does.
    model = std::make_unique<MenuBarModel>(dependencies());

    EXPECT_EQ(store->loads(), 0) << "building asks the keyring nothing";
    EXPECT_FALSE(model->isPaired());
    EXPECT_EQ(model->signInPhase(), SignInPhase{});
    EXPECT_TRUE(pollers->empty());
    EXPECT_TRUE(sessions.empty());
    EXPECT_EQ(model->flowMap().serverStack().recordingStore(), nullptr);

    model->start();
    // The count is taken after the first start, so the second must add nothing to it. One poller
    // and one session show that the stack did not come up twice either.
    const int reads = store->loads();
    EXPECT_TRUE(model->isPaired());
    model->start();
    EXPECT_EQ(store->loads(), reads) << "a second start reads nothing again";
    EXPECT_EQ(pollers->size(), 1u);
    EXPECT_EQ(sessions.size(), 1u);
    EXPECT_EQ(
        logs.count("recovery: recovered=0 unuploadable=0 abandoned=0 deferred=0 lockHeldElsewhere=false"), 1);
}

TEST_F(MenuBarModelConstruction, APairedComputerStartsItsStackWhenTheModelStarts) {
    pairKeyring();
    auto& built = build();

    EXPECT_TRUE(built.isPaired());
    EXPECT_FALSE(built.hasResidualCredentials());
    EXPECT_EQ(built.signInPhase(), (SignInPhase{SignInPhase::Paired{"device-1"}}));
    ASSERT_EQ(pollers->size(), 1u);
    EXPECT_EQ(pollers->front()->starts, 1);
    ASSERT_EQ(wakeSignals->size(), 1u);
    EXPECT_EQ(wakeSignals->front()->starts, 1);
    EXPECT_NE(built.flowMap().serverStack().recordingStore(), nullptr);
    EXPECT_NE(built.flowMap().serverStack().consentStore(), nullptr);
    EXPECT_NE(built.flowMap().serverStack().authorizations(), nullptr);
    EXPECT_NE(built.flowMap().serverStack().notesReadyGate(), nullptr);
    ASSERT_EQ(sessions.size(), 1u);
    // Shared pointers compare by address: the model and its call snapshot must hold the very
    // session that the factory made, not another like it.
    EXPECT_EQ(built.recordingSession(), sessions.front());
    EXPECT_EQ(built.haloCallSnapshot().session(), sessions.front());
    EXPECT_TRUE(built.haloCallSnapshot().paired());
    EXPECT_EQ(flows->count("kickAdhocOwedDrain"), 1u);
    EXPECT_EQ(
        logs.count("recovery: recovered=0 unuploadable=0 abandoned=0 deferred=0 lockHeldElsewhere=false"), 1);
}

// What a keyring holds and whether that counts as left over: residue is true when something is
// stored that does not make a pairing, and false for an empty keyring.
struct PresenceCase {
    const char* name;
    std::vector<CredentialItem> items;
    bool residue;
};

TEST_F(MenuBarModelConstruction, AnIncompleteKeyringIsUnpairedAndStartsNothing) {
    const std::vector<PresenceCase> cases = {
        {"empty keyring", {}, false},
        {"refresh token and workspace only", {CredentialItem::refreshToken, CredentialItem::orgId}, true},
        {"identity only", {CredentialItem::identityDisplayName, CredentialItem::identityEmail}, true},
        {"four of five pairing items",
         {CredentialItem::refreshToken, CredentialItem::accessToken, CredentialItem::deviceId,
          CredentialItem::deviceSecret},
         true},
    };
    for (const auto& presence : cases) {
        SCOPED_TRACE(presence.name);
        // A new store for each case, as items saved by one case could otherwise add up with those
        // of the next to a full pairing. The pollers are cleared so that each case counts its own.
        store = std::make_shared<ScriptedCredentialStore>();
        for (const auto item : presence.items)
            store->save(item, "value");
        pollers->clear();
        auto& built = build();
        EXPECT_FALSE(built.isPaired());
        EXPECT_EQ(built.hasResidualCredentials(), presence.residue);
        EXPECT_EQ(built.signInPhase(), SignInPhase{});
        EXPECT_TRUE(pollers->empty());
        EXPECT_EQ(built.flowMap().serverStack().recordingStore(), nullptr);
    }
}

TEST_F(MenuBarModelConstruction, ALockedKeyringLeavesPairingUnknownAndStartsTheStackOnceItOpens) {
    pairKeyring();
    store->locked = true;
    auto& built = build();

    EXPECT_FALSE(built.isPaired());
    // A keyring that cannot be read is not an incomplete one: no leftovers are reported, and
    // credentialsUnreadable tells the two states apart.
    EXPECT_FALSE(built.hasResidualCredentials());
    EXPECT_TRUE(built.credentialsUnreadable());
    EXPECT_TRUE(pollers->empty());
    EXPECT_EQ(built.flowMap().serverStack().recordingStore(), nullptr);
    EXPECT_EQ(timers.pending(), 1u);

    // The retry is due within 30 seconds. It fails here and must leave exactly one timer waiting,
    // so that repeated failures do not pile timers up.
    timers.advance(30);
    EXPECT_TRUE(built.credentialsUnreadable()) << "still locked: read again and wait";
    EXPECT_EQ(timers.pending(), 1u);
    EXPECT_TRUE(pollers->empty());

    store->locked = false;
    timers.advance(30);
    EXPECT_TRUE(built.isPaired());
    EXPECT_FALSE(built.credentialsUnreadable());
    EXPECT_EQ(pollers->size(), 1u);
    EXPECT_EQ(timers.pending(), 0u);
    // rfind from position 0 matches only at the start of a line, so this demands that no journal
    // line begins with "delete ": being locked out must not erase credentials.
    for (const auto& line : *journal)
        EXPECT_EQ(line.rfind("delete ", 0), std::string::npos) << line;
}

TEST_F(MenuBarModelConstruction, BecomingActiveReadsAnUnreadableKeyringAgain) {
    pairKeyring();
    store->locked = true;
    auto& built = build();
    // Activation while the keyring is still locked reads it in vain and leaves the model unpaired;
    // the same call succeeds below once it is open.
    built.applicationBecameActive();
    EXPECT_FALSE(built.isPaired());

    store->locked = false;
    built.applicationBecameActive();
    EXPECT_TRUE(built.isPaired());
    EXPECT_EQ(pollers->size(), 1u);
    EXPECT_EQ(timers.pending(), 0u) << "the retry timer ends once the keyring answered";

    const int reads = store->loads();
    built.applicationBecameActive();
    EXPECT_EQ(store->loads(), reads) << "a readable keyring is not read again on activation";
}

TEST_F(MenuBarModelConstruction, WithoutAConfigurationAPairedComputerStartsNothing) {
    pairKeyring();
    // The credentials are complete, so the computer still counts as paired, but there is no
    // pairing object and no poller. A sign-in link is then refused with false and a log line.
    withEnvironment = false;
    auto& built = build();
    EXPECT_TRUE(built.isPaired());
    EXPECT_EQ(built.keychainService(), "ai.brenvale.ruzovired");
    EXPECT_EQ(built.pairing(), nullptr);
    EXPECT_TRUE(pollers->empty());
    EXPECT_FALSE(built.handleOpenURL("orvik://auth-callback?code=x&state=y"));
    EXPECT_TRUE(logs.contains("handleOpenURL: DROPPED — pairing is nil"));
}

TEST_F(MenuBarModelConstruction, EveryPublishedPropertySignalsOnlyARealChange) {
    auto& built = build();
    int changes = 0;
    QObject::connect(&built, &MenuBarModel::lastErrorChanged, [&changes] { ++changes; });
    built.setLastError("x");
    // Setting the value it already has must not signal: "x", "x" and nullopt make two changes, not
    // three.
    built.setLastError("x");
    built.setLastError(std::nullopt);
    EXPECT_EQ(changes, 2);

    built.setPromotedMeetingId("m-1");
    EXPECT_EQ(built.haloCallSnapshot().promoted(), "m-1");
}

TEST_F(MenuBarModelConstruction, AModelWithoutTheMenusOpenOrQuitIsNeverBuilt) {
    struct Case {
        // A plain function pointer is enough, as the lambdas below capture nothing.
        const char* name;
        void (*drop)(ModelDependencies&);
    };
    const std::vector<Case> cases{
        {"no browser opener", [](ModelDependencies& deps) { deps.openURL = nullptr; }},
        {"no quit", [](ModelDependencies& deps) { deps.terminate = nullptr; }},
    };
    for (const auto& c : cases) {
        // Fresh dependencies for each case, so that exactly one is missing when the constructor
        // has to throw.
        auto deps = dependencies();
        c.drop(deps);
        EXPECT_THROW(MenuBarModel{std::move(deps)}, std::invalid_argument) << c.name;
    }
}

// The launch's owed drain is the first operation a paired build calls, while the model starts.
TEST_F(MenuBarModelConstruction, TheFlowsCallATestsStandInOrElseTheModelsOwnOperationsFromTheStart) {
    const struct {
        const char* name;
        bool standIn;
    } cases[] = {
        {"a stand-in in the dependencies", true},
        {"none: the application's own", false},
    };
    // The drain is called only for a paired computer, so without this both cases would count 0.
    pairKeyring();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by both cases: without clearing, the call noted in the first
        // would still be counted in the second, which expects 0.
        flows->calls.clear();
        auto deps = dependencies();
        // With null here the model makes its own ApplicationFlows, and the fixture's recorder must
        // see no call.
        if (!c.standIn)
            deps.flows = nullptr;
        auto& built = build(std::move(deps));

        EXPECT_EQ(&built.flows() == flows.get(), c.standIn);
        EXPECT_EQ(dynamic_cast<ApplicationFlows*>(&built.flows()) != nullptr, !c.standIn);
        EXPECT_EQ(flows->count("kickAdhocOwedDrain"), c.standIn ? 1u : 0u);
        EXPECT_NE(built.flowMap().owedRequests().drain(), nullptr);
    }
}

TEST_F(MenuBarModelConstruction, TheMenusOpenAndQuitReachTheirDependencies) {
    auto& built = build();
    built.openURL("https://orvik.example/meetings");
    // Quitting enters through the Halo and opening through the model; both must end in the
    // fixture's callbacks, once each.
    built.halo().quitFromHalo();
    EXPECT_EQ(openedURLs, std::vector<std::string>{"https://orvik.example/meetings"});
    EXPECT_EQ(terminations, 1);
}

}  // namespace
}  // namespace ruzovired::testing
