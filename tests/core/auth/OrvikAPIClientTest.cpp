/*
 * Drives one API client from building its request to its final answer or error, with stub
 * transports, clocks and sleepers in place of the network and real time. A send reads credentials
 * from the store, takes a turn in the throttle and goes to the transport; the outcome then leads
 * to a return, a back-off, a token refresh or an error. The store is shared by client and
 * refresher, so a refreshed token shows up in the next request built. Tests queue answers before
 * they send, then compare the recorded requests, waits and pairing state. The two stop tests run
 * the send on a second thread and wait until it is blocked before they stop it.
 */
#include "auth/OrvikAPIClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <variant>

#include "ClientTestKit.h"
#include "auth/APIError.h"
#include "auth/ClientTooOldLatch.h"
#include "auth/PairingTransitionError.h"
#include "auth/RequestThrottle.h"
#include "auth/TokenRefresher.h"
#include "auth/doubles/InMemoryCredentialStore.h"
#include "auth/doubles/StubTransport.h"
#include "common/GateSleeper.h"
#include "common/LogCapture.h"
#include "support/CancellationError.h"
#include "support/doubles/ClockAdvancingSleeper.h"
#include "support/doubles/ManualClock.h"
#include "support/doubles/ManualSleeper.h"

namespace ruzovired {
namespace {

using testing::CapturingEventLog;
using ::testing::ElementsAre;
using testing::FunctionTransport;
using testing::storePairing;
using testing::tokenAnswer;

// The plain request of most tests: no path value, query, body or headers of its own. Transient
// failures of it are retried within the client's budget, which the tests with several queued
// answers rely on.
const RuzoviredRequest kDeviceStatus{RuzoviredEndpoint::deviceStatus};

HTTPResponse answer(int status, std::string body = {}, HTTPResponse::Headers headers = {}) {
    return HTTPResponse{status, std::move(body), std::move(headers)};
}

// Member initialisers run in declaration order, so the store, clock, sleepers and provider must
// stay above the throttle and refresher built from them. Waits are recorded instead of slept,
// which lets a test compare exact seconds.
class OrvikAPIClientTest : public ::testing::Test {
  protected:
    // Gives every test a complete pairing: access token at-1, refresh token rt-1, org-1, dev-1 and
    // secret-1. Tests that damage or rotate these call storePairing again themselves.
    void SetUp() override { storePairing(*store); }

    // The budget counts retries, not attempts: 5 allows up to six sends. A null transport or store
    // falls back to the fixture's own, so a test replaces only the part it is about.
    std::unique_ptr<OrvikAPIClient> makeClient(int budget = 5, PairingState state = PairingState::paired,
                                               std::shared_ptr<HTTPTransport> through = nullptr,
                                               std::shared_ptr<CredentialStore> reading = nullptr) {
        // The base URL has a path and the build number has blanks around it on purpose. Built
        // requests must go to /api/ruzovired/... without /app/, and must carry the build as plain
        // 1234.
        return std::make_unique<OrvikAPIClient>(
            *Url::parse("https://api.example.com/app/"), reading ? reading : store,
            through ? through : transport, refresher, throttle, clock, state, budget, std::string("bypass-1"),
            std::string(" 1234\n"), latch, backOffSleeper, [this](double lower, double upper) {
                // The back-off is drawn between 0 and a growing upper bound. Returning the bound
                // itself makes each wait the longest possible and therefore predictable, while
                // jitterBounds keeps the bounds for comparison.
                EXPECT_EQ(lower, 0);
                jitterBounds.push_back(upper);
                return upper;
            });
    }

    // The APIError a send ends with; fails the test when it returns or throws anything else.
    APIError failure(OrvikAPIClient& client, const RuzoviredRequest& request = kDeviceStatus) {
        // Only APIError is caught. A TransportError or CancellationError passes through and fails
        // the test as an unexpected exception, so tests that expect those use EXPECT_THROW
        // instead.
        try {
            client.send(request);
        } catch (const APIError& error) {
            return error;
        }
        // ADD_FAILURE is used because FAIL returns without a value and so cannot stand in a
        // function that returns one. The error below merely satisfies the return type; the test
        // has already failed.
        ADD_FAILURE() << "send did not fail with APIError";
        return APIError::unavailable("none");
    }

    // Shared by the client and the refresher: what a refresh saves here is what the resend reads.
    std::shared_ptr<InMemoryCredentialStore> store = std::make_shared<InMemoryCredentialStore>();
    std::shared_ptr<StubTransport> transport = std::make_shared<StubTransport>();
    // Stands at 1000 unless a test moves it, so reservations and limits can be written as sums
    // such as 1000 + 5 = 1005.
    std::shared_ptr<FakeMonotonicClock> clock = std::make_shared<FakeMonotonicClock>(1000);
    // Kept apart from throttleSleeper so that a test can tell a wait after a failure from a wait
    // for a turn.
    std::shared_ptr<ManualSleeper> backOffSleeper = std::make_shared<ManualSleeper>();
    std::shared_ptr<ManualSleeper> throttleSleeper = std::make_shared<ManualSleeper>();
    // Turns are 5 s apart, measured on the fixture's clock.
    std::shared_ptr<RequestThrottle> throttle = std::make_shared<RequestThrottle>(5, clock, throttleSleeper);
    std::shared_ptr<CapturingEventLog> events = std::make_shared<CapturingEventLog>();
    // The auth provider's answers to refresh exchanges.
    std::shared_ptr<StubTransport> provider = std::make_shared<StubTransport>(tokenAnswer("at-2", "rt-2"));
    // Stands in for the token exchange. The body is the bare refresh token, so a test can compare
    // it with rt-1 directly. The provider pointer is captured by value, which keeps the stub alive
    // for as long as the refresher may call it.
    std::shared_ptr<TokenRefresher> refresher =
        TokenRefresher::create(store, clock, events, [provider = provider](const std::string& refreshToken) {
            URLRequest exchange;
            exchange.url = "https://auth.example.com/auth/v1/token?grant_type=refresh_token";
            exchange.body = refreshToken;
            return provider->send(exchange);
        });
    // One entry for each time the latch reports a refusal; repeats of a latched refusal must add
    // none.
    std::vector<ClientTooOld> latched;
    std::shared_ptr<ClientTooOldLatch> latch = std::make_shared<ClientTooOldLatch>(
        [this](const ClientTooOld& refusal) { latched.push_back(refusal); });
    // Upper bounds in the order they were drawn, over all clients of a test unless the test clears
    // them.
    std::vector<double> jitterBounds;
};

TEST_F(OrvikAPIClientTest, BuildsEveryHeaderWithTheStoredCredentialsWinningOverTheCaller) {
    auto client = makeClient();
    // The query items are given out of order and must come out sorted by name: a, b, q. The path
    // value and q hold reserved characters, so a slash must become %2F, a space %20, a plus %2B
    // and an ampersand %26; left raw, they would change the path or split the query.
    const RuzoviredRequest request(
        RuzoviredEndpoint::hideMeeting, std::string("a/b c"), std::string("{}"),
        {{"b", "2"}, {"a", "1"}, {"q", "x y+z&"}},
        {{"Authorization", "caller"}, {"Content-Type", "application/merge+json"}, {"X-Trace", "t"}});
    const URLRequest built = client->buildRequest(request);
    EXPECT_EQ(built.url,
              "https://api.example.com/api/ruzovired/meetings/a%2Fb%20c/hide?a=1&b=2&q=x%20y%2Bz%26");
    EXPECT_EQ(built.method, "POST");
    EXPECT_EQ(built.body, "{}");
    EXPECT_EQ(built.timeoutInterval, 60);
    // ElementsAre checks the order too. The caller's Content-Type survives, while its
    // Authorization is replaced in place by the stored token: credentials win, other headers are
    // kept. A second Authorization entry would fail here as well.
    EXPECT_THAT(built.headers,
                ElementsAre(std::pair<std::string, std::string>{"Content-Type", "application/merge+json"},
                            std::pair<std::string, std::string>{"Authorization", "Bearer at-1"},
                            std::pair<std::string, std::string>{"X-Trace", "t"},
                            std::pair<std::string, std::string>{"x-vercel-protection-bypass", "bypass-1"},
                            std::pair<std::string, std::string>{"x-vercel-set-bypass-cookie", "false"},
                            std::pair<std::string, std::string>{"X-Orvik-Platform", "linux"},
                            std::pair<std::string, std::string>{"X-Orvik-Build", "1234"},
                            std::pair<std::string, std::string>{"X-Orvik-Org", "org-1"},
                            std::pair<std::string, std::string>{"X-Orvik-Device", "dev-1"},
                            std::pair<std::string, std::string>{"X-Orvik-Device-Proof", "secret-1"}));
    // Without a body or a header from the caller there is no content to describe, so the header is
    // absent, not empty.
    EXPECT_EQ(client->buildRequest(kDeviceStatus).header("Content-Type"), std::nullopt);
}

// The byte 0xFF never occurs in valid UTF-8, so the value cannot be percent-encoded as text. The
// request is refused as a bad one before the transport is reached, and since that says nothing
// about the credentials, the pairing stays.
TEST_F(OrvikAPIClientTest, AQueryThatIsNoTextFailsWithoutSending) {
    auto client = makeClient();
    const RuzoviredRequest request(RuzoviredEndpoint::meetings, std::nullopt, std::nullopt,
                                   {{"from", "\xFF"}});
    EXPECT_EQ(failure(*client, request), APIError::badRequest("query encoding failed"));
    EXPECT_EQ(transport->requestCount(), 0U);
    EXPECT_EQ(client->pairingState(), PairingState::paired);
}

// Missing and empty count the same: two of the items are deleted and two are saved as empty
// strings. A paired client moves to repairRequired, but an unpaired one stays unpaired, because
// the pairing rules allow no step from unpaired to repairRequired.
TEST_F(OrvikAPIClientTest, AMissingOrEmptyCredentialRequiresRepairAndBlocksLaterSends) {
    struct Case {
        CredentialItem item;
        bool removed;  // else stored empty
    };
    for (const Case c : {Case{CredentialItem::accessToken, false}, Case{CredentialItem::orgId, true},
                         Case{CredentialItem::deviceId, false}, Case{CredentialItem::deviceSecret, true}}) {
        SCOPED_TRACE(static_cast<int>(c.item));
        // Restores the item the previous case damaged, so that exactly one credential is bad at a
        // time.
        storePairing(*store);
        c.removed ? store->deleteItem(c.item) : store->save(c.item, "");
        for (const PairingState start : {PairingState::paired, PairingState::unpaired}) {
            auto client = makeClient(5, start);
            const auto error = failure(*client);
            EXPECT_EQ(error, APIError::repairRequired());
            EXPECT_STREQ(
                error.what(),
                "This device's access was revoked, or your org membership changed \u2014 sign in again");
            EXPECT_EQ(client->pairingState(), start == PairingState::unpaired ? PairingState::unpaired
                                                                              : PairingState::repairRequired);
        }
    }
    // The transport is shared by all the clients above, so zero means that not one of these sends
    // went out.
    EXPECT_EQ(transport->requestCount(), 0U);

    // Registration needs no device proof.
    store->deleteItem(CredentialItem::deviceSecret);
    // The device id is still stored here and only the secret is gone. The request builds all the
    // same and leaves the device header out, so a computer without a secret yet can register.
    auto client = makeClient();
    EXPECT_EQ(
        client->buildRequest(RuzoviredRequest(RuzoviredEndpoint::registerDevice)).header("X-Orvik-Device"),
        std::nullopt);
}

// A store that cannot be read differs from one that lacks an item. The credentials may be intact,
// so the error is unavailable and the pairing is kept; repairRequired would make the user sign in
// again over a keyring that is merely out of reach.
TEST_F(OrvikAPIClientTest, AnUnreadableKeyringFailsTheRequestWithoutTouchingThePairing) {
    auto client =
        makeClient(5, PairingState::paired, nullptr, std::make_shared<testing::UnreachableCredentialStore>());
    EXPECT_EQ(failure(*client), APIError::unavailable("credential store unavailable: keyringUnreachable"));
    EXPECT_EQ(client->pairingState(), PairingState::paired);
    EXPECT_EQ(transport->requestCount(), 0U);
}

// These answers end the send at once: no retry, no refresh, no latch and no change of the pairing.
// That holds for 429 too, where the caller gets the wait and decides for itself.
TEST_F(OrvikAPIClientTest, RefusalsReachTheCallerWithTheirCodeAndRetryAfter) {
    struct Case {
        HTTPResponse response;
        APIError expected;
    };
    // Retry-After is found whatever the case of its name, and blanks around it are dropped, so "
    // 2.5\t" gives 2.5. Text and negative numbers give no value, and 1e9 is cut to 86,400 s, one
    // day. A 403 with an explaining code is no token refusal, a 302 is handed back instead of
    // followed, and 600 lies outside the 5xx range that is retried.
    const std::vector<Case> cases = {
        {answer(400), APIError::badRequest("bad request")},
        {answer(400, R"({"error":"invalid_params"})"), APIError::badRequest("invalid_params")},
        {answer(403, R"({"error":"read_only_seat"})"),
         APIError::rejected(403, "read_only_seat", std::nullopt)},
        {answer(403, R"({"error":"not_elected"})", {{"retry-after", "7"}}),
         APIError::rejected(403, "not_elected", 7)},
        {answer(404, R"({"error":"meeting_not_found"})"),
         APIError::rejected(404, "meeting_not_found", std::nullopt)},
        {answer(429, "", {{"Retry-After", "30"}}), APIError::rejected(429, std::nullopt, 30)},
        {answer(429, "", {{"Retry-After", " 2.5\t"}}), APIError::rejected(429, std::nullopt, 2.5)},
        {answer(429, "", {{"Retry-After", "soon"}}), APIError::rejected(429, std::nullopt, std::nullopt)},
        {answer(429, "", {{"Retry-After", "-5"}}), APIError::rejected(429, std::nullopt, std::nullopt)},
        {answer(429, "", {{"Retry-After", "1e9"}}), APIError::rejected(429, std::nullopt, 86'400)},
        {answer(302, "", {{"Location", "https://elsewhere.example"}}),
         APIError::rejected(302, std::nullopt, std::nullopt)},
        {answer(426, R"({"error":"upgrade_required"})"),
         APIError::rejected(426, "upgrade_required", std::nullopt)},
        {answer(600), APIError::rejected(600, std::nullopt, std::nullopt)},
    };
    auto client = makeClient();
    for (const Case& c : cases) {
        transport->enqueue(c.response);
        EXPECT_EQ(failure(*client), c.expected) << c.response.status << " " << c.response.body;
    }
    // One request per case proves that none was retried; a retry would also have taken the next
    // case's answer from the queue.
    EXPECT_EQ(transport->requestCount(), cases.size());
    EXPECT_EQ(provider->requestCount(), 0U);
    EXPECT_TRUE(latched.empty());
    EXPECT_EQ(client->pairingState(), PairingState::paired);
}

// Each send still fails with the 426, but the latch reports only the first. The minimum in the
// answer equals the build this client was given, so the refusal is latched on the server's word
// even though the build is not below the minimum. The second field stays empty because the body
// has nothing for it.
TEST_F(OrvikAPIClientTest, ClientTooOldLatchesOnceAcrossAnswers) {
    auto client = makeClient();
    transport->setFallback(answer(426, R"({"error":"client_too_old","min_build":1234})"));
    EXPECT_EQ(failure(*client), APIError::rejected(426, "client_too_old", std::nullopt));
    EXPECT_EQ(failure(*client), APIError::rejected(426, "client_too_old", std::nullopt));
    EXPECT_EQ(latched, (std::vector<ClientTooOld>{ClientTooOld{1234, {}}}));
    EXPECT_EQ(latch->refusal(), (ClientTooOld{1234, {}}));
}

// The bound starts at 2 s and doubles up to a cap of 60 s: after 32 comes 60, not 64. Attempts are
// the budget plus one, and a request that turns retries off gets a single attempt whatever the
// budget.
TEST_F(OrvikAPIClientTest, ServerErrorsBackOffExponentiallyWithinTheBudget) {
    struct Case {
        int budget;
        bool retries;
        std::string expected;
        std::vector<double> bounds;
    };
    // The last case waits 2 + 4 + 8 + 16 + 32 + 60 + 60 = 182 s, more than the 180 s a call may
    // take. It still reaches its eighth attempt because backOffSleeper records waits without
    // moving the clock.
    for (const Case& c :
         {Case{5, true, "HTTP 503 after 6 attempts", {2, 4, 8, 16, 32}},
          Case{5, false, "HTTP 503 after 1 attempts", {}}, Case{0, true, "HTTP 503 after 1 attempts", {}},
          Case{7, true, "HTTP 503 after 8 attempts", {2, 4, 8, 16, 32, 60, 60}}}) {
        SCOPED_TRACE(c.expected);
        auto stub = std::make_shared<StubTransport>(answer(503));
        // The bounds are checked per case and so are cleared here. The sleeper's record is not,
        // which is why the last check of the test lists the waits of the first and last case in a
        // row.
        jitterBounds.clear();
        auto client = makeClient(c.budget, PairingState::paired, stub);
        RuzoviredRequest request(RuzoviredEndpoint::deviceStatus);
        request.retriesTransientFailures = c.retries;
        EXPECT_EQ(failure(*client, request), APIError::unavailable(c.expected));
        EXPECT_EQ(stub->requestCount(), c.bounds.size() + 1);
        EXPECT_EQ(jitterBounds, c.bounds);
    }
    EXPECT_EQ(backOffSleeper->requests(), (std::vector<double>{2, 4, 8, 16, 32, 2, 4, 8, 16, 32, 60, 60}));
}

// With a budget of 2 the third attempt is the last. The first send spends both retries on a 502
// and a lost answer, then succeeds; the second starts counting afresh. Its error names the kind of
// the last failure, a transport failure, but its count of 3 includes the 500 before it.
TEST_F(OrvikAPIClientTest, FailuresOfEveryKindShareOneCountAndRecoveryReturnsTheAnswer) {
    transport->enqueue(answer(502));
    transport->enqueue(TransportError::noResponse("URLError.-1005"));
    transport->enqueue(answer(200, "ok"));
    auto client = makeClient(2);
    EXPECT_EQ(client->send(kDeviceStatus).body, "ok");

    transport->enqueue(answer(500));
    transport->enqueue(TransportError::unreachable("URLError.-1004"));
    transport->enqueue(TransportError::unreachable("URLError.-1004"));
    EXPECT_EQ(failure(*client), APIError::unavailable("transport failure after 3 attempts"));
}

// One call ends within the client's limit, back-offs included, however the server holds it: each
// exchange gets what is left of the call as its deadline, a time-out is sent again once, and a
// refused connection, which costs no time, gets the whole budget.
TEST_F(OrvikAPIClientTest, ACallEndsWithinItsLimitAndATimeOutIsRetriedLessThanARefusedConnection) {
    // How the server meets one exchange: it answers after the seconds, or never within them.
    struct Exchange {
        // Time on the test's clock, not real time. A value above the deadline means the exchange
        // times out.
        double seconds;
        std::variant<HTTPResponse, TransportError> outcome;
    };
    // Longer than any deadline a call can hand out, so this exchange always times out.
    const Exchange trickle{1e9, answer(200)};
    const Exchange refused{0, TransportError::unreachable("URLError.-1004")};
    struct Case {
        const char* name;
        std::vector<Exchange> exchanges;  // the last one repeats
        std::vector<double> deadlines;
        // Text of the expected error; empty when the call must succeed.
        std::optional<std::string> failure;
    };
    // A deadline is the smaller of 120 s and what is left of 180 s. Trickling: 120 s plus a 2 s
    // back-off leave 58. Refused: the back-offs 2 + 4 + 8 + 16 + 32 = 62 leave 118 for the sixth
    // attempt. Slow 503: 50 + 2 leaves 128, cut to 120; another 50 + 4 leaves 74; another 50 + 8
    // leaves 16, too short for a 50 s answer, so the call ends at 180.
    const Case cases[] = {
        {"a server trickling every answer", {trickle}, {120, 58}, "transport failure after 2 attempts"},
        {"a refused connection",
         {refused},
         {120, 120, 120, 120, 120, 118},
         "transport failure after 6 attempts"},
        {"slow 503 answers",
         {{50, answer(503)}},
         {120, 120, 74, 16},
         "transport failure after 4 attempts; the call's 180 s ran out"},
        {"a time-out, then an answer", {trickle, {1, answer(200, "late")}}, {120, 58}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Hides the fixture's clock on purpose: each case starts at 1000 again. The throttle keeps
        // to the fixture's clock, so waiting for a turn takes nothing from the call's limit here.
        auto clock = std::make_shared<FakeMonotonicClock>(1000);
        std::vector<double> deadlines;
        auto server = std::make_shared<FunctionTransport>([&](const URLRequest& sent, std::stop_token) {
            // The number of deadlines noted so far is the index of this exchange, so this must
            // come before the push_back below. The min keeps repeating the last exchange once the
            // list is used up.
            const auto& exchange = c.exchanges[std::min(deadlines.size(), c.exchanges.size() - 1)];
            deadlines.push_back(sent.deadline());
            if (exchange.seconds > sent.deadline()) {
                // A timed-out exchange costs its deadline, not the seconds the server would have
                // taken.
                clock->advance(sent.deadline());
                throw TransportError::noResponse("URLError.-1001");
            }
            clock->advance(exchange.seconds);
            if (const auto* error = std::get_if<TransportError>(&exchange.outcome)) {
                throw *error;
            }
            return std::get<HTTPResponse>(exchange.outcome);
        });
        // Built by hand because makeClient's sleeper leaves the clock alone. This one moves it by
        // each back-off, so the waits count towards the limit as well.
        OrvikAPIClient client(*Url::parse("https://api.example.com/app/"), store, server, refresher, throttle,
                              clock, PairingState::paired, 5, std::nullopt, std::nullopt, nullptr,
                              std::make_shared<ClockAdvancingSleeper>(clock),
                              [](double, double upper) { return upper; });
        // The deadlines in the table are worked out from 180 s; with another limit they would all
        // be wrong, so the test stops here.
        ASSERT_EQ(client.callLimitSeconds(), 180);

        std::optional<std::string> failure;
        try {
            EXPECT_EQ(client.send(kDeviceStatus).body, "late");
        } catch (const APIError& error) {
            failure = error.what();
        }

        // An empty optional on both sides means that the call returned its answer, as in the last
        // case.
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(deadlines, c.deadlines);
        EXPECT_LE(clock->t() - 1000, OrvikAPIClient::defaultCallLimitSeconds);
    }
}

// What decides is the code inside the error, not its kind: the two unreachable codes here are
// final, while another unreachable code is retried in the tests above. The error reaches the
// caller as the TransportError itself, without a count of attempts.
TEST_F(OrvikAPIClientTest, ARequestRefusedBeforeSendingOrWithAnAnswerTooLargeFailsAtOnceWithoutRetries) {
    for (const auto& refusal :
         {TransportError::unreachable("URLError.-1000"), TransportError::unreachable("URLError.-1002"),
          TransportError::answerTooLarge(16)}) {
        auto stub = std::make_shared<StubTransport>(refusal);
        auto client = makeClient(3, PairingState::paired, stub);
        EXPECT_THROW(client->send(kDeviceStatus), TransportError) << refusal.description();
        EXPECT_EQ(stub->requestCount(), 1U) << refusal.description();
    }
    EXPECT_TRUE(backOffSleeper->requests().empty());
}

// The first 401 trades rt-1 for at-2 and the request goes out again. The 403 that follows refuses
// a token just refreshed, so another refresh would not help and the client asks for a new pairing.
// The third answer stays queued for the last send.
TEST_F(OrvikAPIClientTest, ARefusedTokenIsRefreshedOnceAndTheRequestResentWithTheNewOne) {
    transport->enqueue(answer(401));
    transport->enqueue(answer(403, R"({"error":"forbidden"})"));
    transport->enqueue(answer(200, "done"));
    auto client = makeClient();
    // 401 refreshes; the 403 that follows at once is a second refusal of the refreshed token.
    EXPECT_EQ(failure(*client), APIError::repairRequired());
    EXPECT_EQ(client->pairingState(), PairingState::repairRequired);
    EXPECT_EQ(provider->requestCount(), 1U);
    const auto sent = transport->requests();
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer at-1");
    EXPECT_EQ(sent[1].header("Authorization"), "Bearer at-2");
    EXPECT_EQ(provider->requests().front().body, "rt-1");

    // Nothing leaves repairRequired by itself.
    EXPECT_EQ(failure(*client), APIError::repairRequired());
    // Still 2: the send failed on the state alone. Only an explicit return to paired lets the
    // queued answer be fetched.
    EXPECT_EQ(transport->requestCount(), 2U);
    client->setPairingState(PairingState::paired);
    EXPECT_EQ(client->send(kDeviceStatus).body, "done");
}

// An empty body and the code forbidden explain nothing, so the client tries a refresh before
// giving up, unlike the coded 403 answers that go straight to the caller. Each round uses one
// refusal, one refresh and one resend, which makes two refreshes in all.
TEST_F(OrvikAPIClientTest, A403WithoutAnExplainingCodeIsTreatedAsARefusedToken) {
    for (const std::string body : {"", R"({"error":"forbidden"})"}) {
        transport->enqueue(answer(403, body));
        transport->enqueue(answer(200, "ok"));
        auto client = makeClient();
        EXPECT_EQ(client->send(kDeviceStatus).body, "ok");
        EXPECT_EQ(client->pairingState(), PairingState::paired);
    }
    EXPECT_EQ(provider->requestCount(), 2U);
}

// A provider that is down or gives an unusable answer leaves the pairing alone and counts as a
// failed attempt; with a budget of 0 the first one is final. An invalid_grant says the refresh
// token itself is refused, so it requires repair at once, even with five retries left.
TEST_F(OrvikAPIClientTest, AFailedRefreshRetriesOrRequiresRepairByItsKind) {
    struct Case {
        HTTPResponse providerAnswer;
        int budget;
        std::optional<std::string> unavailablePrefix;  // else repairRequired
    };
    for (const Case& c : {
             Case{answer(503), 0, "refresh unavailable after 1 attempts: serverUnavailable(503)"},
             Case{answer(200, R"({"access_token":""})"), 0, "refresh unavailable after 1 attempts: "},
             Case{answer(400, R"({"error":"invalid_grant"})"), 5, std::nullopt},
         }) {
        SCOPED_TRACE(c.providerAnswer.status);
        // An earlier case may have changed the stored tokens; each case must start with the same
        // ones.
        storePairing(*store);
        provider->enqueue(c.providerAnswer);
        transport->setFallback(answer(401));
        auto client = makeClient(c.budget);
        const auto error = failure(*client);
        if (c.unavailablePrefix) {
            EXPECT_EQ(error.kind(), APIError::Kind::unavailable);
            EXPECT_TRUE(error.text().starts_with(*c.unavailablePrefix)) << error.text();
            EXPECT_EQ(client->pairingState(), PairingState::paired);
        } else {
            EXPECT_EQ(error, APIError::repairRequired());
            EXPECT_EQ(client->pairingState(), PairingState::repairRequired);
        }
    }
}

// The first 401 leads to a refresh that fails, which uses the only retry and waits once with a
// bound of 2. The resend is refused again, and this time the refresh succeeds. A failed refresh
// therefore does not use up the one refresh a request may have, and a successful one costs nothing
// from the budget.
TEST_F(OrvikAPIClientTest, AnUnreachableProviderIsRetriedThenReported) {
    provider->enqueue(TransportError::unreachable("URLError.-1004"));
    provider->enqueue(tokenAnswer("at-2", "rt-2"));
    transport->enqueue(answer(401));
    transport->enqueue(answer(401));
    transport->enqueue(answer(200, "ok"));
    auto client = makeClient(1);
    // First refresh fails (counted), the next 401 refreshes again and succeeds.
    EXPECT_EQ(client->send(kDeviceStatus).body, "ok");
    EXPECT_EQ(provider->requestCount(), 2U);
    EXPECT_EQ(jitterBounds, (std::vector<double>{2}));
}

// After a 401 the client compares the token it sent with the one stored now. When they differ,
// another request has already refreshed, and a second exchange would spend a refresh token for
// nothing, so it simply resends.
TEST_F(OrvikAPIClientTest, ATokenReplacedInFlightIsResentWithoutRefreshing) {
    int sends = 0;
    auto rotating = std::make_shared<FunctionTransport>([&](const URLRequest& request, std::stop_token) {
        ++sends;
        if (request.header("Authorization") == "Bearer at-1") {
            // Another request's refresh stored new tokens while this one travelled.
            store->save(CredentialItem::accessToken, "at-9");
            return answer(401);
        }
        // Echoes the token it was sent, so the body shows which one the successful request
        // carried.
        return answer(200, *request.header("Authorization"));
    });
    auto client = makeClient(5, PairingState::paired, rotating);
    EXPECT_EQ(client->send(kDeviceStatus).body, "Bearer at-9");
    EXPECT_EQ(sends, 2);
    EXPECT_EQ(provider->requestCount(), 0U);

    // Puts the old token back so that the rotation happens again. With a budget of 0 the resend is
    // not allowed: rotations count against the budget too, which keeps a token that changes on
    // every send from looping for ever.
    store->save(CredentialItem::accessToken, "at-1");
    auto strict = makeClient(0, PairingState::paired, rotating);
    EXPECT_EQ(failure(*strict),
              APIError::unavailable("the access token kept rotating under an in-flight request"));
}

// A refresh needs a pairing to renew. The step from unpaired to refreshing is refused before the
// provider is asked, so the state stays as it was.
TEST_F(OrvikAPIClientTest, ARefusedTokenOnAnUnpairedClientIsAnIllegalTransition) {
    transport->enqueue(answer(401));
    auto client = makeClient(5, PairingState::unpaired);
    EXPECT_EQ(failure(*client),
              APIError::illegalTransition(PairingState::unpaired, PairingState::refreshing));
    EXPECT_EQ(client->pairingState(), PairingState::unpaired);
    EXPECT_EQ(provider->requestCount(), 0U);
}

// A refused step throws and leaves the state unchanged. From repairRequired the way back leads
// through unpaired or straight to paired, never to refreshing; from unpaired it leads to paired
// but not to repairRequired.
TEST_F(OrvikAPIClientTest, SetPairingStateFollowsThePairingRules) {
    auto client = makeClient(5, PairingState::repairRequired);
    EXPECT_THROW(client->setPairingState(PairingState::refreshing), PairingTransitionError);
    EXPECT_EQ(client->pairingState(), PairingState::repairRequired);
    client->setPairingState(PairingState::unpaired);
    EXPECT_THROW(client->setPairingState(PairingState::repairRequired), PairingTransitionError);
    client->setPairingState(PairingState::paired);
    EXPECT_EQ(client->pairingState(), PairingState::paired);
}

// The resend after a refresh is still the same recording start, held up only by an old token, so
// it keeps its place at the front. After a 503 the server is in trouble, and the retry queues like
// an ordinary request.
TEST_F(OrvikAPIClientTest, ARecordingStartJumpsTheQueueAgainAfterARefreshButNotAfterAServerError) {
    testing::LogCapture log;
    transport->enqueue(answer(401));
    transport->enqueue(answer(503));
    transport->enqueue(answer(200, "minted"));
    auto client = makeClient();
    // Takes the turn at 1000, so the next ordinary one is due at 1005. The wait of exactly 5 s
    // below shows that the two jumps did not push that turn further back.
    throttle->acquire(false);  // someone just started: an ordinary request would wait 5 s
    RuzoviredRequest mint(RuzoviredEndpoint::recordingAuthorization, std::nullopt, std::string("{}"));
    mint.isRecordingStart = true;
    EXPECT_EQ(client->send(mint).body, "minted");
    // Only the resend after the 503 waited its turn.
    EXPECT_EQ(throttleSleeper->requests(), (std::vector<double>{5}));
    EXPECT_THAT(log.messages(),
                ::testing::Contains(
                    "recording start: /api/ruzovired/recording-authorization jumped 0 queued requests"));
}

// The gate blocks the back-off until the stop arrives, so the send cannot get on to a second
// attempt by itself.
TEST_F(OrvikAPIClientTest, AStopDuringABackOffEndsTheSendAtOnce) {
    auto gate = std::make_shared<testing::GateSleeper>();
    backOffSleeper.reset();
    auto client = std::make_unique<OrvikAPIClient>(*Url::parse("https://api.example.com"), store, transport,
                                                   refresher, throttle, clock, PairingState::paired, 5,
                                                   std::nullopt, std::nullopt, nullptr, gate);
    transport->setFallback(answer(503));
    std::stop_source stop;
    auto sending =
        std::async(std::launch::async, [&] { return client->send(kDeviceStatus, stop.get_token()); });
    // The stop must come only once the send is inside the back-off; earlier it would test a stop
    // before or during the first exchange.
    ASSERT_TRUE(gate->waitForWaiting(1));
    stop.request_stop();
    EXPECT_THROW(sending.get(), CancellationError);
    EXPECT_EQ(transport->requestCount(), 1U);
}

// The first send takes the turn at 1000 and the second books the one at 1005, then waits. Stopping
// it must move the reservation back to 1000; otherwise a request that was never sent would delay
// the next one by 5 s.
TEST_F(OrvikAPIClientTest, AStopDuringAThrottleWaitEndsTheSendAndGivesTheSlotBack) {
    auto gate = std::make_shared<testing::GateSleeper>();
    auto gatedThrottle = std::make_shared<RequestThrottle>(5, clock, gate);
    auto client = std::make_unique<OrvikAPIClient>(*Url::parse("https://api.example.com"), store, transport,
                                                   refresher, gatedThrottle, clock, PairingState::paired, 5);
    client->send(kDeviceStatus);
    std::stop_source stop;
    auto sending =
        std::async(std::launch::async, [&] { return client->send(kDeviceStatus, stop.get_token()); });
    ASSERT_TRUE(gate->waitForWaiting(1));
    EXPECT_EQ(gatedThrottle->reservedUntil(), 1005);
    stop.request_stop();
    EXPECT_THROW(sending.get(), CancellationError);
    EXPECT_EQ(gatedThrottle->reservedUntil(), 1000);
    EXPECT_EQ(transport->requestCount(), 1U);
}

// Plain http is accepted only where the traffic stays on this computer: a loopback address or a
// name under localhost. The scheme is compared without regard to case, and the check runs in the
// constructor, so a refused client never exists.
TEST_F(OrvikAPIClientTest, OnlyHttpsOrLoopbackHttpBaseURLsAreAccepted) {
    struct Case {
        std::string_view base;
        std::optional<std::string> refusedScheme;
    };
    for (const Case& c :
         {Case{"https://api.example.com", std::nullopt}, Case{"HTTPS://api.example.com", std::nullopt},
          Case{"http://127.0.0.1:8080", std::nullopt}, Case{"http://api.localhost", std::nullopt},
          Case{"http://api.example.com", "http"}, Case{"ftp://api.example.com", "ftp"}}) {
        const auto make = [&] {
            OrvikAPIClient client(*Url::parse(c.base), store, transport, refresher, nullptr, clock,
                                  PairingState::paired, 5);
        };
        if (!c.refusedScheme) {
            EXPECT_NO_THROW(make()) << c.base;
            continue;
        }
        try {
            make();
            ADD_FAILURE() << c.base;
        } catch (const OrvikAPIClient::ConfigurationError& error) {
            EXPECT_EQ(error.scheme(), *c.refusedScheme);
            EXPECT_EQ(std::string(error.what()),
                      "ruzovired base URL uses scheme " + *c.refusedScheme + "; https is required");
        }
    }
}

}  // namespace
}  // namespace ruzovired
