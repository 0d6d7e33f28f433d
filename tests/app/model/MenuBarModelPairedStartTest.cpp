// The model as the application builds it, over the desktop keyring (gnome-keyring on a private
// session bus, started by scripts/test), a loopback workspace server and a TLS realtime server.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "auth/CredentialItem.h"
#include "auth/CredentialStoreError.h"
#include "auth/KeychainCredentialStore.h"
#include "auth/LibsecretCalls.h"
#include "common/KeyringSession.h"
#include "common/LogCapture.h"
#include "common/Patience.h"
#include "common/TempDir.h"
#include "consent/RecordingAuthorization.h"
#include "diagnostics/RecordingEventLog.h"
#include "model/MenuBarModel.h"
#include "model/ModelDependencies.h"
#include "model/ModelFlowMap.h"
#include "model/ThreadPerTaskExecutor.h"
#include "model/account/PairingCredentials.h"
#include "model/account/SignOutFlow.h"
#include "model/doubles/ModelFakes.h"
#include "model/doubles/RecordingModelFlows.h"
#include "model/folder/RecordingsFolderFlow.h"
#include "model/polling/MeetingPollingFlow.h"
#include "model/services/ServerStack.h"
#include "notifications/notes/NotesReadyGate.h"
#include "servers/LoopbackClient.h"
#include "servers/LoopbackServer.h"
#include "servers/LoopbackWebSocketServer.h"
#include "settings/doubles/InMemoryUserDefaults.h"
#include "storage/RecordingStore.h"
#include "storage/doubles/InMemoryRecordingKeyStore.h"
#include "support/Uuid.h"
#include "support/doubles/ManualExecutor.h"
#include "upload/UploadState.h"

namespace ruzovired::testing {
namespace {

constexpr const char* kStartDevicesPath = "/api/ruzovired/devices";
constexpr const char* kStartRevocationsPath = "/api/ruzovired/revocations";
constexpr const char* kStartRecordingsPath = "/api/ruzovired/recordings";
constexpr const char* kStartMeetingsPath = "/api/ruzovired/meetings";
constexpr const char* kStartAccessToken = "paired-start-access-token";

// The real Secret Service calls, until the test locks the keyring or takes it away.
class InterruptibleSecretService final : public SecretServiceCalls {
  public:
    // Locked and unreachable fail differently: a locked keyring still answers a search, with an
    // item that has no secret, while an unreachable one throws on every call.
    enum class Mode { open, locked, unreachable };
    // Atomic, like the two members below, because the model's background threads can call the
    // service while the test changes or reads them.
    std::atomic<Mode> mode = Mode::open;
    std::atomic<int> clears = 0;
    // Deletions are accepted and the items stay, as a keyring that refuses them quietly.
    std::atomic<bool> keepItems = false;

    void store(const std::string& service, const std::string& account, const std::string& label,
               std::string_view secret) override {
        refuseWhenClosed();
        real_.store(service, account, label, secret);
    }
    std::vector<FoundItem> search(const std::string& service, const std::string& account) override {
        // Answered before the refusal below, so the locked error is not thrown by a search. The
        // caller learns that an item exists but cannot be read, which must not be mistaken for an
        // empty keyring.
        if (mode == Mode::locked)
            return {FoundItem{true, std::nullopt}};
        refuseWhenClosed();
        return real_.search(service, account);
    }
    void clear(const std::string& service, const std::string& account) override {
        // Counted before any refusal, so an attempt to delete from a closed keyring shows as well;
        // a count of 0 therefore means that nobody tried.
        ++clears;
        refuseWhenClosed();
        if (!keepItems)
            real_.clear(service, account);
    }

  private:
    void refuseWhenClosed() const {
        if (mode == Mode::unreachable)
            throw CredentialStoreError::keyringUnreachable();
        if (mode == Mode::locked)
            throw CredentialStoreError::keyringLocked();
    }
    LibsecretCalls real_;
};

// Holds everything one paired start needs. A test stores credentials and recordings and scripts
// the server first, then calls build(), which starts the model at once. Work for the main thread
// runs only when the test drains it, while background work runs on real threads, so checks on
// requests have to wait and drain in turns.
class MenuBarModelPairedStart : public ::testing::Test {
  protected:
    void SetUp() override {
        ORVIK_REQUIRE_KEYRING_SESSION();
        // Written before any build, because the development trust made there is given this path.
        // The answers below cover the requests of a plain start; the revocation feed is left to
        // the tests that need it.
        certificate.writeAuthority(temp.path() / "ca.pem");
        server.respond("GET", kStartDevicesPath, [](const RecordedRequest&) {
            return LoopbackAnswer::json(200, R"({"registeredAt":"2026-01-01T00:00:00Z"})");
        });
        server.respond("GET", kStartRecordingsPath, [](const RecordedRequest&) {
            return LoopbackAnswer::json(200, R"({"recordings":[]})");
        });
        server.respond("GET", kStartMeetingsPath, [](const RecordedRequest&) {
            return LoopbackAnswer::json(200, R"({"meetings":[]})");
        });
    }
    void TearDown() override {
        // The model is missing when the test was skipped or failed before build(). Otherwise its
        // pipeline is stopped first, so that no new work starts while the model is being
        // destroyed.
        if (model) {
            model->flowMap().serverStack().stopCapturePipeline();
            model.reset();
        }
        main->drain();
        // Closures that ended after the model hold the poller, whose callbacks hold this executor.
        background.reset();
        // The first drain ran what the model had left behind; this one runs what background
        // closures posted while their executor was going away.
        main->drain();
        try {
            // A test can end with the keyring locked or unreachable, and deletions would then be
            // refused.
            secretService->mode = InterruptibleSecretService::Mode::open;
            keyring->deleteAll();
        } catch (const std::exception&) {
            // Nothing was stored.
        }
    }

    AppEnvironment environment() const {
        // Read once, when build() makes the dependencies, so a test that wants the other provider
        // must set the flag before it builds.
        const auto authProvider = authOnWorkspaceServer ? server.baseURL() : realtime.baseURL();
        return AppEnvironment(*Url::parse(server.baseURL() + "/"),
                              *Url::parse("https://a.example/appcast.xml"), *Url::parse(authProvider + "/"),
                              "paired-start-anon", std::nullopt, std::nullopt, service);
    }

    // These five items together make the computer count as paired. Must run while the service is
    // open, since a closed one refuses to store.
    void pairKeyring() {
        keyring->save(CredentialItem::refreshToken, "paired-start-refresh");
        keyring->save(CredentialItem::accessToken, kStartAccessToken);
        keyring->save(CredentialItem::deviceId, "paired-start-device");
        keyring->save(CredentialItem::deviceSecret, "paired-start-secret");
        keyring->save(CredentialItem::orgId, "paired-start-org");
    }

    // The application's dependencies, but for the state kept in the test's folders, a server
    // client that never waits to retry, and no upload agent.
    MenuBarModel& build() {
        // Starts from the production set and replaces single members, so what is not named below
        // is what the application uses. The replacements must come before the move into the model,
        // which starts right after it is made.
        auto deps = ModelDependencies::production(main, background, environment(),
                                                  DevelopmentTrust(temp.path() / "ca.pem"),
                                                  [](const ClientTooOld&) {});
        deps.flows = flows;
        deps.store = keyring;
        deps.supportDirOverride = temp.path() / "support";
        deps.defaults = std::make_shared<InMemoryUserDefaults>();
        deps.scheduleAfter = timers.schedule();
        // The model gets the same key store that deliveredRecording() writes with; with other keys
        // it could not read that recording.
        deps.makeKeyStore = [keys = recordingKeys] { return keys; };
        deps.makeAPIClient = [this](const AppEnvironment&, std::shared_ptr<CredentialStore>,
                                    std::shared_ptr<TokenRefresher>, int) { return loopback.client(0); };
        deps.adoptBackgroundTransfers = nullptr;
        model = std::make_unique<MenuBarModel>(std::move(deps));
        model->start();
        return *model;
    }

    // A recording delivered earlier whose transcript is still to come: what the outcome sweep asks
    // the server about.
    void deliveredRecording() {
        // Uses the folder the model will get as its support directory, so this must run before
        // build() for the start to find the recording. The steps follow a real delivery: begin,
        // add audio, finalize, mark as uploaded.
        RecordingStore store(temp.path() / "support" / "recordings", recordingKeys);
        const auto id = store.begin("paired-start-delivered", std::nullopt).id;
        const std::string audio = "audio of a delivered meeting";
        store.appendChannel(RecordingChannel::me, id, std::vector<std::uint8_t>(audio.begin(), audio.end()));
        store.finalize(id, 60);
        store.setUploadState(UploadState{.phase = UploadPhase::uploaded}, id);
    }

    // Waits, turning the model's main thread, until the server has seen a request of each path.
    bool serverSaw(const std::vector<std::string>& paths) {
        // Each round drains the main thread first, since a queued step may be what sends the next
        // request. It then waits at most 100 milliseconds for one more request, so that work
        // queued meanwhile is not left until the deadline.
        const auto deadline = std::chrono::steady_clock::now() + ruzovired::testing::kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            main->drain();
            // Only GET requests count, and one per path is enough; their order is checked
            // separately with firstIndexOf().
            if (std::all_of(paths.begin(), paths.end(),
                            [this](const std::string& path) { return server.requestCount("GET", path) > 0; }))
                return true;
            server.waitForRequests(server.requests().size() + 1, std::chrono::milliseconds(100));
        }
        return false;
    }

    // What "secret-tool search --all service <service>" prints: the items the keyring holds.
    std::string secretToolSearch() const { return secretToolOutput("search --all service " + service); }

    std::string seenTargets() const {
        std::string seen;
        for (const auto& request : server.requests())
            seen += request.method + " " + request.target + "; ";
        return seen;
    }

    // Gives the position of the first GET for the path among all requests, or -1 if there was
    // none. As -1 sorts before every real position, wait with serverSaw() before comparing two
    // results.
    std::ptrdiff_t firstIndexOf(const std::string& path) const {
        const auto requests = server.requests();
        const auto found =
            std::find_if(requests.begin(), requests.end(), [&path](const RecordedRequest& request) {
                return request.method == "GET" && request.path() == path;
            });
        return found == requests.end() ? -1 : found - requests.begin();
    }

    // Both texts must be in the same frame, so a join without the token, or the token in some
    // other frame, does not count. Any connection will do, including one made by a redial.
    bool joinedWithTheAccessToken() {
        return realtime.waitUntil(
            [](const std::vector<LoopbackWebSocketServer::Connection>& connections) {
                return std::any_of(connections.begin(), connections.end(), [](const auto& connection) {
                    return std::any_of(connection.frames.begin(), connection.frames.end(),
                                       [](const std::string& frame) {
                                           return frame.find("phx_join") != std::string::npos &&
                                                  frame.find(kStartAccessToken) != std::string::npos;
                                       });
                });
            },
            std::chrono::seconds(30));
    }

    // The auth provider is the plain workspace server rather than the TLS realtime one: the process
    // keeps the production transport of its first build, whose trust a later test cannot change.
    bool authOnWorkspaceServer = false;
    LogCapture logs;
    TempDir temp;
    // A random name for each test keeps its items apart from those of other tests and of a real
    // installation in the same keyring.
    std::string service = "ai.brenvale.ruzovired.test-" + Uuid::random().string();
    std::shared_ptr<InterruptibleSecretService> secretService =
        std::make_shared<InterruptibleSecretService>();
    // Declared after the service name and the secret service, which it takes when it is made; the
    // members below follow the same rule, so their order matters. The model comes last and would
    // be destroyed first.
    std::shared_ptr<KeychainCredentialStore> keyring =
        std::make_shared<KeychainCredentialStore>(service, true, secretService);
    LoopbackServer server;
    LoopbackClient loopback{server, keyring};
    LoopbackCertificate certificate = LoopbackCertificate::make();
    LoopbackWebSocketServer realtime{certificate};
    std::shared_ptr<InMemoryRecordingKeyStore> recordingKeys = std::make_shared<InMemoryRecordingKeyStore>();
    // Runs nothing by itself: what the model posts here waits for a drain, on the test's own
    // thread.
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::shared_ptr<ThreadPerTaskExecutor> background = std::make_shared<ThreadPerTaskExecutor>();
    std::shared_ptr<RecordingModelFlows> flows = std::make_shared<RecordingModelFlows>();
    ManualScheduleAfter timers;
    std::unique_ptr<MenuBarModel> model;
};

struct RevocationFeedCase {
    const char* name;
    int status;
};

class MenuBarModelPairedStartFeed : public MenuBarModelPairedStart,
                                    public ::testing::WithParamInterface<RevocationFeedCase> {};

TEST_P(MenuBarModelPairedStartFeed, reachesTheServerInOrderAndJoinsTheRealtimeChannel) {
    const int status = GetParam().status;
    // The status is captured by value because the server can still call the handler during
    // teardown, after this local is gone.
    server.respond("GET", kStartRevocationsPath, [status](const RecordedRequest&) {
        return status == 200 ? LoopbackAnswer::json(200, R"({"revocations":[]})")
                             : LoopbackAnswer::withStatus(status);
    });
    // Without a delivered recording the outcome sweep would have nothing to ask about, and the
    // wait for the recordings path would run out.
    deliveredRecording();
    pairKeyring();
    auto& built = build();

    EXPECT_TRUE(built.isPaired());
    ASSERT_TRUE(
        serverSaw({kStartDevicesPath, kStartRevocationsPath, kStartRecordingsPath, kStartMeetingsPath}))
        << "requests seen: " << seenTargets();
    // Holds for both feed answers: after a 503 the sweep must still come, and still after the
    // revocation request.
    EXPECT_LT(firstIndexOf(kStartRevocationsPath), firstIndexOf(kStartRecordingsPath))
        << "the outcome sweep waits for the revocation drain";
    EXPECT_TRUE(joinedWithTheAccessToken());
    // An assertion rather than an expectation, because the next line uses the pointer.
    ASSERT_NE(built.recordingSession(), nullptr) << "a session over the sound server, not yet recording";
    EXPECT_FALSE(built.recordingSession()->isRunning());
    EXPECT_FALSE(logs.contains(kStartAccessToken));
}

// The names become the suffixes of the test names, so a failure tells which feed answer it had.
INSTANTIATE_TEST_SUITE_P(RevocationFeed, MenuBarModelPairedStartFeed,
                         ::testing::Values(RevocationFeedCase{"drained", 200},
                                           RevocationFeedCase{"unavailable", 503}),
                         [](const ::testing::TestParamInfo<RevocationFeedCase>& info) {
                             return info.param.name;
                         });

TEST_F(MenuBarModelPairedStart, AWakeClosesTheChannelAsGoingAwayRedialsAndPollsOnce) {
    server.respond("GET", kStartRevocationsPath,
                   [](const RecordedRequest&) { return LoopbackAnswer::json(200, R"({"revocations":[]})"); });
    pairKeyring();
    auto& built = build();
    // The wake needs a joined channel to close and a finished start, or the outcomes of the start
    // would be counted as its own.
    ASSERT_TRUE(joinedWithTheAccessToken());
    ASSERT_TRUE(serverSaw({kStartMeetingsPath}));
    // The start brings two outcomes in either order: the poller's own first poll and the one the
    // accepted join asks for; whichever comes second meets the request floor.
    const auto outcomesSoFar = [&] {
        // Matches the beginning of the call only, as the recorded text goes on with the kind of
        // outcome.
        return std::count_if(flows->calls.begin(), flows->calls.end(),
                             [](const std::string& call) { return call.rfind("applyPollOutcome", 0) == 0; });
    };
    const auto startOutcomesBy = std::chrono::steady_clock::now() + ruzovired::testing::kPatience;
    // Two outcomes alone do not end the wait: a poll still in flight could report after the wake.
    // If the deadline ends the loop instead, the assertion below prints the calls seen.
    while ((outcomesSoFar() < 2 || built.flowMap().polling().wakePollInFlight()) &&
           std::chrono::steady_clock::now() < startOutcomesBy) {
        server.waitForRequests(server.requests().size() + 1, std::chrono::milliseconds(50));
        main->drain();
    }
    ASSERT_EQ(outcomesSoFar(), 2) << ::testing::PrintToString(flows->calls);
    ASSERT_EQ(flows->count("applyPollOutcome polled"), 1u) << "one request at start";
    // A position rather than an iterator, since the list of calls grows afterwards and may move
    // its elements.
    const auto outcomesBefore = flows->calls.size();
    // A join accepted after the redial asks for a poll of its own: left unanswered here.
    realtime.setJoinReply(std::nullopt);

    built.flowMap().polling().systemDidWake();

    EXPECT_TRUE(realtime.waitUntil(
        [](const std::vector<LoopbackWebSocketServer::Connection>& connections) {
            // 1001 is the WebSocket close code for an endpoint that is going away. The first
            // connection must carry it, and a second one proves the redial.
            return connections.size() >= 2 && connections.front().closeCode == 1001;
        },
        std::chrono::seconds(30)))
        << "closed as going away, then dialled again";
    const auto deadline = std::chrono::steady_clock::now() + ruzovired::testing::kPatience;
    // The outcome comes back through the main thread, so the poll can only finish if the loop
    // keeps draining it.
    while (built.flowMap().polling().wakePollInFlight() && std::chrono::steady_clock::now() < deadline) {
        server.waitForRequests(server.requests().size() + 1, std::chrono::milliseconds(50));
        main->drain();
    }
    EXPECT_FALSE(built.flowMap().polling().wakePollInFlight());
    const std::vector<std::string> outcomes(
        flows->calls.begin() + static_cast<std::ptrdiff_t>(outcomesBefore), flows->calls.end());
    // Counts outcomes after the remembered position only. A second one would mean that the redial
    // or the wake had asked for another poll.
    EXPECT_EQ(std::count_if(outcomes.begin(), outcomes.end(),
                            [](const std::string& call) { return call.rfind("applyPollOutcome", 0) == 0; }),
              1)
        << "one immediate poll; the model did: " << ::testing::PrintToString(outcomes);
}

TEST_F(MenuBarModelPairedStart, ARenewalOfTheAccessTokenIsWrittenToTheEventLog) {
    // Set before build(), which reads it, so that the renewal goes to the token answer scripted
    // below.
    authOnWorkspaceServer = true;
    server.respond("POST", "/auth/v1/token", [](const RecordedRequest&) {
        return LoopbackAnswer::json(200,
                                    R"({"access_token":"renewed-access","refresh_token":"renewed-refresh"})");
    });
    pairKeyring();
    auto& built = build();
    const auto eventLog = std::make_shared<RecordingEventLog>();
    built.attachEventLogFile(eventLog);
    // The returned function can be empty, hence the assertion before it is called. It renews on
    // the calling thread, so the event and the new token can be checked right after.
    const auto renew = built.flowMap().pairingCredentials().refreshAhead();
    ASSERT_TRUE(renew);

    renew();

    std::vector<std::string> refreshLines;
    for (const auto& event : eventLog->events()) {
        // Other events may share the log, so only the renewals are compared. They are printed with
        // the epoch as their time, which makes the whole line predictable.
        if (event.kind() == "authRefresh")
            refreshLines.push_back(event.line(std::chrono::system_clock::time_point{}));
    }
    EXPECT_EQ(refreshLines,
              std::vector<std::string>{"1970-01-01T00:00:00.000Z authRefresh outcome=succeeded"});
    EXPECT_EQ(keyring->load(CredentialItem::accessToken), "renewed-access");
}

TEST_F(MenuBarModelPairedStart, TheRemintAsksTheServerForTheMeetingInPlaceOfTheOldAuthorization) {
    // A refusal ends the call early but still leaves the request to inspect, so no valid
    // authorization has to be made up.
    server.respond("POST", "/api/ruzovired/recording-authorization",
                   [](const RecordedRequest&) { return LoopbackAnswer::withStatus(403); });
    pairKeyring();
    auto& built = build();
    ASSERT_TRUE(built.flowMap().serverStack().remintAuthorization());

    EXPECT_ANY_THROW(built.flowMap().serverStack().remintAuthorization()("meeting-remint", "auth-old"))
        << "the refusal reaches the caller";

    // A copy of the list, kept in a variable because the iterator found below points into it.
    const auto requests = server.requests();
    const auto mint = std::find_if(requests.begin(), requests.end(), [](const RecordedRequest& request) {
        return request.method == "POST" && request.path() == "/api/ruzovired/recording-authorization";
    });
    ASSERT_NE(mint, requests.end());
    // The body must name the authorization being replaced as well as the meeting; with the meeting
    // alone the server would see an ordinary first request.
    EXPECT_NE(mint->body.find(R"("reassertionOf":"auth-old")"), std::string::npos) << mint->body;
    EXPECT_NE(mint->body.find("meeting-remint"), std::string::npos) << mint->body;
}

TEST_F(MenuBarModelPairedStart, ASignOutEmptiesTheKeyringAndForgetsTheWorkspaceButKeepsTheRecordings) {
    pairKeyring();
    auto& built = build();
    const auto root = built.flowMap().recordingsFolderFlow().stateRoot();
    const std::vector<std::filesystem::path> forgotten = {
        root / "adhoc-owed.json", root / "revocation-owed.json", root / "discard-mark-owed.json",
        root / "meetings-cache.json", built.meetingDecisionsURL()};
    // The files are created first, because a check that they are gone would pass for files that
    // never existed.
    for (const auto& file : forgotten)
        std::ofstream(file) << "{}";
    const auto kept =
        built.flowMap().serverStack().recordingStore()->begin("paired-start-kept", std::nullopt).id;
    // Checked before the sign-out for the same reason: an empty result afterwards means something
    // only if the tool could see the items.
    ASSERT_NE(secretToolSearch(), "") << "the keyring holds the pairing";

    built.flowMap().signOut().confirm();

    // Asked of a separate program, so the answer does not depend on the store's own view, which
    // the loop below checks item by item.
    EXPECT_EQ(secretToolSearch(), "") << "no item of the service is left";
    for (const auto item : kAllCredentialItems)
        EXPECT_EQ(keyring->load(item), std::nullopt) << rawValue(item);
    for (const auto& file : forgotten)
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    // The recording's folder lies in the same root as the deleted files, so the sign-out has to
    // pick its files rather than clear the root.
    EXPECT_TRUE(std::filesystem::exists(root / kept.string())) << "recordings stay";
    EXPECT_FALSE(built.isPaired());
    EXPECT_FALSE(built.hasResidualCredentials());
}

TEST_F(MenuBarModelPairedStart, AKeyringThatKeepsItsItemsLeavesTheComputerSignedIn) {
    pairKeyring();
    auto& built = build();
    // Set after the start and before the sign-out. The deletions then raise no error, so only
    // reading the keyring again can show that the items are still there.
    secretService->keepItems = true;

    built.flowMap().signOut().confirm();

    ASSERT_TRUE(built.lastError());
    // Only the beginning is compared, because the message goes on with what is still held.
    EXPECT_EQ(built.lastError()->rfind("Sign-out did not finish — this computer still holds ", 0), 0u)
        << *built.lastError();
    // The gate must exist and be open: a sign-out that failed leaves the computer working as
    // before, so notes are still announced.
    EXPECT_TRUE(built.flowMap().serverStack().notesReadyGate() &&
                built.flowMap().serverStack().notesReadyGate()->isOpen());
    EXPECT_TRUE(built.isPaired());
    EXPECT_EQ(keyring->load(CredentialItem::refreshToken), "paired-start-refresh");
}

TEST_F(MenuBarModelPairedStart, ARefreshTokenAndAWorkspaceAloneAreResidueAndSendNothing) {
    keyring->save(CredentialItem::refreshToken, "paired-start-refresh");
    keyring->save(CredentialItem::orgId, "paired-start-org");
    auto& built = build();
    // Runs what the start queued before the checks below, which would otherwise find no requests
    // simply because nothing had run yet.
    main->drain();

    EXPECT_FALSE(built.isPaired());
    // Two of the five items are too few to be paired but enough to be reported as left over. No
    // recording store is made and neither server is contacted.
    EXPECT_TRUE(built.hasResidualCredentials());
    EXPECT_EQ(built.flowMap().serverStack().recordingStore(), nullptr);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(realtime.connections().empty());
}

class MenuBarModelUnreadableKeyring : public MenuBarModelPairedStart,
                                      public ::testing::WithParamInterface<InterruptibleSecretService::Mode> {
};

TEST_P(MenuBarModelUnreadableKeyring, startsNothingDeletesNothingAndStartsTheStackOnceARetryReadsIt) {
    pairKeyring();
    // Closed after the items were saved, which a closed keyring would refuse, and before build(),
    // so that the first read already fails.
    secretService->mode = GetParam();
    auto& built = build();
    main->drain();

    EXPECT_FALSE(built.isPaired());
    EXPECT_FALSE(built.hasResidualCredentials()) << "nothing to start over from";
    // Kept apart from residue: the items may all be intact, and treating them as left over could
    // lead to a sign-out that deletes a good pairing.
    EXPECT_TRUE(built.credentialsUnreadable());
    EXPECT_EQ(secretService->clears, 0) << "nothing deleted";
    EXPECT_TRUE(server.requests().empty());

    secretService->mode = InterruptibleSecretService::Mode::open;
    // Moves the manual timers by exactly the retry delay, so the retry runs now and without real
    // waiting. It must start the whole stack, which the two requests below confirm.
    timers.advance(PairingCredentials::retrySeconds);
    EXPECT_TRUE(built.isPaired()) << "the keyring kept every item";
    EXPECT_TRUE(serverSaw({kStartDevicesPath, kStartMeetingsPath}));
}

INSTANTIATE_TEST_SUITE_P(Keyring, MenuBarModelUnreadableKeyring,
                         ::testing::Values(InterruptibleSecretService::Mode::locked,
                                           InterruptibleSecretService::Mode::unreachable),
                         [](const ::testing::TestParamInfo<InterruptibleSecretService::Mode>& info) {
                             return info.param == InterruptibleSecretService::Mode::locked ? "locked"
                                                                                           : "unreachable";
                         });

}  // namespace
}  // namespace ruzovired::testing
