/*
 * Builds a server stack by itself over a scripted model and follows it from a successful or failed
 * start through stopping, clearing its clients and deleting its stores. The model and the recorded
 * flows note the calls the stack makes on them, so the tests check order as well as outcome. Work
 * sent to the background stays queued until a test drains it, which lets the queue's length show
 * what a step added. Stopping the pipeline and clearing the clients are separate steps: the first
 * ends polling and the loops, the second drops the clients.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "auth/CredentialItem.h"
#include "auth/OrvikAPIClient.h"
#include "auth/RequestThrottle.h"
#include "auth/TokenRefresher.h"
#include "auth/URLSessionTransport.h"
#include "common/LogCapture.h"
#include "common/TempDir.h"
#include "configuration/AppEnvironment.h"
#include "diagnostics/EventLogRelay.h"
#include "model/doubles/ModelFakes.h"
#include "model/doubles/RecordingModelFlows.h"
#include "model/doubles/ScriptedServerStackModel.h"
#include "model/services/ServerStack.h"
#include "notifications/notes/NotesReadyGate.h"
#include "storage/RecordingStore.h"
#include "storage/doubles/InMemoryRecordingKeyStore.h"
#include "support/SystemMonotonicClock.h"
#include "support/doubles/ManualClock.h"
#include "support/doubles/ManualExecutor.h"
#include "support/doubles/ManualSleeper.h"

namespace ruzovired::testing {
namespace {

// A stack over a scripted model: the state folder is a temporary one, the keyring pairs this
// computer, the API clients reach a port nothing listens on and the background runs only when
// drained.
class ServerStackTest : public ::testing::Test {
  protected:
    ServerStackTest() {
        model.root = root.path();
        // Each call opens a new store on the same temporary folder, with a new key store that
        // lives only in memory.
        model.openStore = [this] {
            return std::make_shared<RecordingStore>(root / "recordings",
                                                    std::make_shared<InMemoryRecordingKeyStore>());
        };
        // The refresher reads the fixture's keyring, but its request function throws, so a refresh
        // can never quietly succeed in these tests.
        model.refresher = [this] {
            return TokenRefresher::create(store, std::make_shared<FakeMonotonicClock>(0), nullptr,
                                          [](const std::string&) -> HTTPResponse {
                                              throw std::runtime_error("no refresh in stack tests");
                                          });
        };
        store->save(CredentialItem::accessToken, "access-1");
        store->save(CredentialItem::orgId, "org-1");
        store->save(CredentialItem::deviceId, "device-1");
    }

    static AppEnvironment testEnvironment() {
        return AppEnvironment(*Url::parse("http://127.0.0.1:9/"),
                              *Url::parse("https://a.example/appcast.xml"),
                              *Url::parse("https://127.0.0.1:9/"), "stack-test-anon", std::nullopt,
                              std::nullopt, "ai.brenvale.ruzovired");
    }

    // The factories capture the fixture and read its flags when they are called, not when this is
    // built, so a test can change them up to the moment the stack starts.
    ServerStack::Dependencies dependencies() {
        return ServerStack::Dependencies{
            .background = background,
            .flows = flows,
            .store = store,
            .eventLog = std::make_shared<EventLogRelay>(),
            .makeAPIClient = [this](const AppEnvironment& env, std::shared_ptr<CredentialStore> credentials,
                                    std::shared_ptr<TokenRefresher> refresher,
                                    int) -> std::shared_ptr<OrvikAPIClient> {
                // Throws in place of returning null, so the stack has to handle an exception from
                // the factory. The tests look for this message's ending in the log.
                if (clientsFail)
                    throw std::runtime_error("client refused for the test");
                auto clock = std::make_shared<FakeMonotonicClock>(0);
                auto sleeper = std::make_shared<ManualSleeper>();
                return std::make_shared<OrvikAPIClient>(
                    env.apiBaseURL(), credentials, std::make_shared<URLSessionTransport>(), refresher,
                    std::make_shared<RequestThrottle>(5, clock, sleeper), clock, PairingState::paired, 0,
                    std::nullopt, std::nullopt, nullptr, sleeper);
            },
            .makeRecordingSession =
                [this](std::shared_ptr<RecordingStore>, std::shared_ptr<AuthorizationStore>,
                       std::shared_ptr<RuzoviredEventLog>) {
                    // Counts each session made, which tells a kept session from a replaced one.
                    ++sessionsMade;
                    return std::shared_ptr<CaptureSessionControl>(std::make_shared<FakeCaptureSession>());
                }};
    }

    // Replaces the stack of an earlier call, so a reference returned before is no longer valid
    // once this runs again.
    ServerStack& build() {
        stack = std::make_shared<ServerStack>(dependencies(), model);
        stack->startConsentAndCapture(testEnvironment());
        return *stack;
    }

    TempDir root;
    LogCapture logs;
    ScriptedServerStackModel model;
    std::shared_ptr<ManualExecutor> background = std::make_shared<ManualExecutor>();
    std::shared_ptr<RecordingModelFlows> flows = std::make_shared<RecordingModelFlows>();
    std::shared_ptr<ScriptedCredentialStore> store = std::make_shared<ScriptedCredentialStore>();
    bool clientsFail = false;
    int sessionsMade = 0;
    // Declared last and so destroyed first, while the scripted model it was built over is still
    // there.
    std::shared_ptr<ServerStack> stack;
};

// Whether each client of a build is there, in one value a failure prints whole.
std::vector<bool> clientsPresent(const ServerStack& built) {
    // Eight answers: the API and authorization clients, the five clients for single features and
    // the re-mint function. The two constants below have to stay the same length.
    return {built.apiClient() != nullptr,         built.authorizationClient() != nullptr,
            built.adhocClient() != nullptr,       built.dealsClient() != nullptr,
            built.itemActionClient() != nullptr,  built.calendarSelectionsClient() != nullptr,
            built.meetingHideClient() != nullptr, static_cast<bool>(built.remintAuthorization())};
}

const std::vector<bool> everyClient(8, true);
const std::vector<bool> noClient(8, false);

TEST_F(ServerStackTest, OncePairedItOpensTheStoresBuildsEveryClientOverOneAPIClientAndStartsPolling) {
    auto& built = build();

    EXPECT_NE(built.recordingStore(), nullptr);
    EXPECT_NE(built.consentStore(), nullptr);
    EXPECT_NE(built.authorizations(), nullptr);
    EXPECT_EQ(clientsPresent(built), everyClient);
    EXPECT_TRUE(built.electionLoop() && built.revocationSyncLoop() && built.transcriptDeliveryLoop() &&
                built.uploadOutcomeSweep());
    // Asserted rather than expected, because the next line dereferences the gate.
    ASSERT_NE(built.notesReadyGate(), nullptr);
    EXPECT_TRUE(built.notesReadyGate()->isOpen());
    // The whole list is compared, so an extra call or a changed order fails too. The store opens
    // first, and the session is set only after polling has started.
    EXPECT_EQ(model.calls, (std::vector<std::string>{"open store", "call detection paired", "owed drain",
                                                     "start polling", "set session"}));
    EXPECT_NE(model.pollClient, nullptr);
    EXPECT_NE(model.pollClient, built.apiClient()) << "the polls have a client of their own";
    EXPECT_TRUE(model.realtime.has_value());
    EXPECT_EQ(flows->calls, (std::vector<std::string>{"refreshRecordedMeetings", "kickAdhocOwedDrain"}));
    EXPECT_FALSE(built.pipelineStop().stop_requested());
}

// One way a build can fail and what must be left afterwards. The two flags choose the failure; the
// rest is the expected state, with logged holding only the fixed beginning of the log line.
struct FailedBuildCase {
    const char* name;
    bool storeOpens;
    bool clientsBuild;
    bool storesKept;
    int sessions;
    std::vector<std::string> calls;
    const char* logged;
};

TEST_F(ServerStackTest, AStoreOrAClientThatCannotBeBuiltLeavesNoServerClientAndSaysWhyPrivately) {
    // A refused store ends the build at its first call, with no session. A refused client comes
    // later, so the stores stay, one session is made and the model is told that call detection is
    // unpaired.
    const std::vector<FailedBuildCase> cases = {
        {"store refused", false, true, false, 0, {"open store"}, "consent: capture unavailable — "},
        {"client refused",
         true,
         false,
         true,
         1,
         {"open store", "call detection unpaired", "no owed drain", "set session"},
         "consent: no authorization client — "},
    };
    // Kept aside because the first case overwrites the opener with null and the second needs it
    // back.
    const auto opener = model.openStore;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logs.clear();
        model.calls.clear();
        sessionsMade = 0;
        model.openStore = c.storeOpens ? opener : nullptr;
        clientsFail = !c.clientsBuild;

        auto& built = build();

        EXPECT_EQ(clientsPresent(built), noClient);
        EXPECT_EQ(built.recordingStore() != nullptr, c.storesKept);
        EXPECT_EQ(built.authorizations() != nullptr, c.storesKept);
        EXPECT_EQ(model.calls, c.calls);
        EXPECT_EQ(sessionsMade, c.sessions);
        EXPECT_EQ(logs.countContaining(c.logged), 1);
        // The thrown client message ends in these words, so finding them would mean the private
        // description had reached the log in the clear.
        EXPECT_FALSE(logs.contains("for the test")) << "the description is private";
    }
}

TEST_F(ServerStackTest, ARebuildWhileARecordingRunsKeepsItsSession) {
    // Set before the build, which then makes no session and hands none to the model, leaving the
    // model's session null.
    model.recording = true;
    build();
    EXPECT_EQ(sessionsMade, 0);
    EXPECT_EQ(model.session, nullptr);
    EXPECT_EQ(logs.count("rebuild: a recording is running; its session is kept"), 1);
}

TEST_F(ServerStackTest, StoppingThePipelineStopsPollingAndLoopsButKeepsTheClientsUntilTheyAreCleared) {
    auto& built = build();
    // The gate and the stop token are taken before the stop, since the stack drops its gate then.
    // The copies still show that the old gate closed and that a stop was requested.
    const auto gate = built.notesReadyGate();
    ASSERT_NE(gate, nullptr);
    const auto stop = built.pipelineStop();
    model.calls.clear();

    built.stopCapturePipeline();

    EXPECT_EQ(model.calls, (std::vector<std::string>{"stop polling", "cancel tracked tasks"}));
    EXPECT_TRUE(stop.stop_requested()) << "the start-up replays stop";
    EXPECT_FALSE(gate->isOpen());
    EXPECT_FALSE(built.notesReadyGate() || built.electionLoop() || built.revocationSyncLoop() ||
                 built.transcriptDeliveryLoop() || built.uploadOutcomeSweep());
    EXPECT_EQ(clientsPresent(built), everyClient);
    // Emptied again so that the next comparison holds only what clearing the clients does.
    model.calls.clear();

    built.clearServerClients();

    EXPECT_EQ(clientsPresent(built), noClient);
    EXPECT_EQ(model.calls, (std::vector<std::string>{"call detection unpaired", "no owed drain"}));
    EXPECT_NE(built.recordingStore(), nullptr) << "the recordings stay";
    // Runs the work the stop left queued while the stack and the fixture still exist.
    background->drain();
}

TEST_F(ServerStackTest, ASignOutDeletesTheConsentAnswersAndAuthorizationsWithTheirStores) {
    auto& built = build();
    ASSERT_TRUE(built.consentStore() && built.authorizations());

    built.forgetConsentStore();
    built.forgetAuthorizations();

    EXPECT_EQ(built.consentStore(), nullptr);
    EXPECT_EQ(built.authorizations(), nullptr);
    // The first calls left both stores null, so the repeats exercise the empty case and must
    // simply return.
    EXPECT_NO_THROW(built.forgetConsentStore()) << "a second sign-out finds nothing to delete";
    EXPECT_NO_THROW(built.forgetAuthorizations());
}

TEST_F(ServerStackTest, TheElectionOfARecordingRunsAsATrackedTaskAndTheRedriveOnlyWithASweep) {
    auto& built = build();
    // Clears what the build queued, so the count below covers only the two calls that follow.
    background->drain();

    built.startElectionTask(Uuid::random());
    built.redriveUploadsAhead();

    // The election goes to the model's tracked tasks and not to the background queue, so the one
    // pending item there belongs to the sweep.
    EXPECT_EQ(model.trackedTasks.size(), 1u);
    EXPECT_EQ(background->pending(), 1u) << "one sweep pass";
    background->drain();
    built.stopCapturePipeline();
    built.redriveUploadsAhead();
    // The same count as before for another reason: the stop queued one item and the redrive, with
    // its sweep gone, added none.
    EXPECT_EQ(background->pending(), 1u) << "the loops' shut-down only: no sweep left to run";
    background->drain();
}

// A dependency to take away and the words that must name it in the error. The words are the end of
// the message, after the common beginning.
struct MissingCollaboratorCase {
    const char* name;
    std::function<void(ServerStack::Dependencies&)> remove;
    const char* named;
};

TEST_F(ServerStackTest, ItRefusesToBeBuiltWithoutARequiredCollaborator) {
    const std::vector<MissingCollaboratorCase> cases = {
        {"background", [](auto& deps) { deps.background = nullptr; }, "a background executor"},
        {"flows", [](auto& deps) { deps.flows = nullptr; }, "the model's operations"},
        {"keyring", [](auto& deps) { deps.store = nullptr; }, "a credential store"},
        {"event log", [](auto& deps) { deps.eventLog = nullptr; }, "an event log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so just one collaborator is missing at a time; the set is then
        // moved into the constructor.
        auto deps = dependencies();
        c.remove(deps);
        try {
            // The constructor has to throw before the next line, which otherwise records the
            // failure. An exception of another type is not caught here and fails the test as well.
            ServerStack refused(std::move(deps), model);
            ADD_FAILURE() << "built without " << c.named;
        } catch (const std::invalid_argument& error) {
            // Compares the whole message, so an error naming a different collaborator does not
            // pass.
            EXPECT_EQ(std::string(error.what()), std::string("ServerStack needs ") + c.named);
        }
    }
}

}  // namespace
}  // namespace ruzovired::testing
