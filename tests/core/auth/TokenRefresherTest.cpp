/*
 * Exercises the exchange of a stored refresh token for a new token pair, first against a scripted
 * function and then over HTTP against a loopback server. The TokenRefresherTest fixture hands the
 * refresher a store, a fake clock, an event log and its own exchange function, which takes the
 * next scripted step, moves the clock and answers or throws. Tests queue their steps and choose
 * the store before they build a refresher, then compare the tokens sent, the stored items, the
 * generation and the logged events. The PerformRefreshTest cases put real requests through
 * URLSessionTransport in place of the script.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "auth/PerformRefresh.h"
#include "auth/TokenRefresher.h"
#include "auth/TransportError.h"
#include "auth/URLSessionTransport.h"
#include "auth/doubles/InMemoryCredentialStore.h"
#include "diagnostics/LogEvent.h"
#include "diagnostics/RecordingEventLog.h"
#include "servers/LoopbackServer.h"
#include "support/doubles/ManualClock.h"

namespace ruzovired {
namespace {

using std::chrono::system_clock;

// The tokens are pasted into the JSON unescaped, so they must not contain quotes or backslashes.
HTTPResponse tokensAnswer(const std::string& access, const std::string& refresh) {
    return HTTPResponse{
        200, R"({"access_token":")" + access + R"(","refresh_token":")" + refresh + R"("})", {}};
}

// A store that writes everything but keeps answering the old access token, as a keyring that lost
// a write silently would.
class StaleAccessTokenStore final : public CredentialStore {
  public:
    // The first access token is accepted because the inner store is still empty; later ones are
    // dropped without an error. After access-0 is saved, saving access-1 changes nothing and load
    // still answers access-0. Refresh tokens pass through each time.
    void save(CredentialItem item, std::string_view value) override {
        if (item != CredentialItem::accessToken || !inner.load(item)) {
            inner.save(item, value);
        }
    }
    std::optional<std::string> load(CredentialItem item) override { return inner.load(item); }
    void deleteItem(CredentialItem item) override { inner.deleteItem(item); }
    InMemoryCredentialStore inner;
};

// A store whose reads or writes fail with a keyring error.
class BrokenStore final : public CredentialStore {
  public:
    // The two switches are separate so that a test can let the refresh token be read and still
    // have the write of the new pair fail.
    bool failLoads = false;
    bool failSaves = false;
    void save(CredentialItem item, std::string_view value) override {
        if (failSaves)
            throw CredentialStoreError::keyringUnreachable();
        inner.save(item, value);
    }
    std::optional<std::string> load(CredentialItem item) override {
        if (failLoads)
            throw CredentialStoreError::keyringLocked();
        return inner.load(item);
    }
    void deleteItem(CredentialItem item) override { inner.deleteItem(item); }
    // Public so that a test can seed or inspect items without passing through the failing methods.
    InMemoryCredentialStore inner;
};

// The leading :: is needed because inside ruzovired a plain testing:: finds the project's own
// testing namespace, where LoopbackServer lives.
class TokenRefresherTest : public ::testing::Test {
  protected:
    // What one call of the exchange does: answer, or throw.
    using Outcome = std::variant<HTTPResponse, TransportError, std::runtime_error>;
    // secondsTaken is added to the fake clock before the outcome is delivered, so a step of 3
    // seconds ending in an error looks to the refresher like an answer lost after 3 seconds. No
    // real time passes.
    struct Step {
        Outcome outcome;
        double secondsTaken = 0;
    };

    // makeRefresher reads this member when it is called, so a test that wants another store must
    // assign it before building the refresher.
    std::shared_ptr<CredentialStore> store = std::make_shared<InMemoryCredentialStore>();
    std::shared_ptr<FakeMonotonicClock> clock = std::make_shared<FakeMonotonicClock>(1000);
    std::shared_ptr<RecordingEventLog> events = std::make_shared<RecordingEventLog>();
    // Guards steps and sentTokens while several threads may be inside exchange. Tests touch both
    // without the lock only when no refresh is running.
    std::mutex mutex;
    std::deque<Step> steps;
    std::vector<std::string> sentTokens;

    void SetUp() override { store->save(CredentialItem::refreshToken, "refresh-0"); }

    // Steps are added behind those still queued, so a step that an earlier refresh left over would
    // be served first.
    void script(std::initializer_list<Step> list) { steps.insert(steps.end(), list); }

    // Stands in for the network call. The step is copied out under the lock, which is then
    // released, so moving the clock and delivering the outcome do not hold up other callers.
    HTTPResponse exchange(const std::string& token) {
        std::unique_lock lock(mutex);
        // Recorded before the script is checked, so a call that has no step left still shows up in
        // the send count.
        sentTokens.push_back(token);
        if (steps.empty()) {
            throw std::logic_error("unscripted refresh");
        }
        Step step = steps.front();
        steps.pop_front();
        lock.unlock();
        clock->advance(step.secondsTaken);
        if (auto* response = std::get_if<HTTPResponse>(&step.outcome)) {
            return *response;
        }
        if (auto* transport = std::get_if<TransportError>(&step.outcome)) {
            throw *transport;
        }
        // The two other alternatives have been ruled out above, so the variant must hold the
        // runtime_error here.
        throw std::get<std::runtime_error>(step.outcome);
    }

    // The exchange function captures this, so the refresher must not be used after the fixture is
    // gone.
    std::shared_ptr<TokenRefresher> makeRefresher() {
        return TokenRefresher::create(store, clock, events,
                                      [this](const std::string& token) { return exchange(token); });
    }

    std::size_t sendCount() {
        std::lock_guard lock(mutex);
        return sentTokens.size();
    }

    // Flattens each event to its kind followed by its fields in order, such as "authRefresh
    // outcome=failed kind=rejected", so that one string comparison also catches a field that is
    // extra or missing.
    std::vector<std::string> eventLines() {
        std::vector<std::string> lines;
        for (const auto& event : events->events()) {
            std::string line(event.kind());
            for (const auto& [key, value] : event.fields()) {
                line += " " + std::string(key) + "=" + value;
            }
            lines.push_back(line);
        }
        return lines;
    }

    // Returns the error so that callers can compare it whole. Only RefreshError is caught; another
    // exception leaves the helper and fails the test by itself. Without a generation the refresher
    // is made to attempt an exchange.
    RefreshError refreshFailure(TokenRefresher& refresher,
                                std::optional<std::int64_t> generation = std::nullopt) {
        try {
            refresher.refresh(generation);
        } catch (const RefreshError& error) {
            return error;
        }
        ADD_FAILURE() << "the refresh succeeded";
        // Reached only after the failure above has been recorded, so the test fails even if the
        // caller happens to expect this value.
        return RefreshError::malformedResponse();
    }
};

TEST_F(TokenRefresherTest, StoresReadsBackAndPublishesTheNewPair) {
    script({{tokensAnswer("access-1", "refresh-1")}});
    auto refresher = makeRefresher();
    EXPECT_EQ(refresher->refresh(std::nullopt), (RefreshedTokens{"access-1", "refresh-1"}));
    EXPECT_EQ(sentTokens, std::vector<std::string>{"refresh-0"});
    EXPECT_EQ(store->load(CredentialItem::accessToken), std::optional<std::string>("access-1"));
    EXPECT_EQ(store->load(CredentialItem::refreshToken), std::optional<std::string>("refresh-1"));
    // The count starts at 0 and goes up by one for each pair that was stored and read back.
    EXPECT_EQ(refresher->generation(), 1);
    EXPECT_EQ(eventLines(), std::vector<std::string>{"authRefresh outcome=succeeded"});
}

TEST_F(TokenRefresherTest, CallerWithAnOlderGenerationGetsTheLatestPairWithoutAnExchange) {
    script({{tokensAnswer("access-1", "refresh-1")},
            {tokensAnswer("access-2", "refresh-2")},
            {tokensAnswer("access-3", "refresh-3")}});
    auto refresher = makeRefresher();
    refresher->refresh(std::nullopt);
    // Generation 0 is older than the current 1, so somebody has already refreshed since this
    // caller read its token, and it gets that result.
    EXPECT_EQ(refresher->refresh(0), (RefreshedTokens{"access-1", "refresh-1"}));
    EXPECT_EQ(sendCount(), 1u);
    EXPECT_EQ(events->events().size(), 1u);

    // The caller's generation equals the current one, so its token is the latest and a real
    // exchange follows, raising the count to 2. The call without a generation then exchanges
    // whatever the count is, giving 3.
    EXPECT_EQ(refresher->refresh(1), (RefreshedTokens{"access-2", "refresh-2"}));
    EXPECT_EQ(refresher->refresh(std::nullopt), (RefreshedTokens{"access-3", "refresh-3"}));
    // Each exchange must present the refresh token that the previous one stored.
    EXPECT_EQ(sentTokens, (std::vector<std::string>{"refresh-0", "refresh-1", "refresh-2"}));
    EXPECT_EQ(refresher->generation(), 3);
}

TEST_F(TokenRefresherTest, TenConcurrentCallersShareOneExchange) {
    // Only one answer is scripted, so a second exchange would run into the unscripted error as
    // well as raise the send count.
    script({{tokensAnswer("access-1", "refresh-1")}});
    auto refresher = makeRefresher();
    // Sized up front so that each thread writes an element of its own and no reference is
    // invalidated.
    std::vector<std::optional<RefreshedTokens>> results(10);
    {
        // The inner scope ends by joining the jthreads, so the results are complete before they
        // are read below.
        std::vector<std::jthread> callers;
        for (auto& result : results) {
            // All ten pass generation 0. Whoever arrives after the exchange has finished is served
            // as an outdated caller, so the outcome does not depend on how the threads overlap.
            callers.emplace_back([&] { result = refresher->refresh(0); });
        }
    }
    for (const auto& result : results) {
        EXPECT_EQ(result, (RefreshedTokens{"access-1", "refresh-1"}));
    }
    EXPECT_EQ(sendCount(), 1u);
    EXPECT_EQ(eventLines(), std::vector<std::string>{"authRefresh outcome=succeeded"});
}

TEST_F(TokenRefresherTest, ProviderAnswersMapToTheirErrors) {
    struct Case {
        HTTPResponse answer;
        RefreshError expected;
        std::string eventKind;
    };
    // A 400 or 401 is a rejection and carries the provider's error text, or a fixed text when that
    // is absent or empty. The 500 and the 302 count as an unavailable server. A 2xx answer without
    // two usable tokens is malformed, whether a token is empty, missing or there is no body at
    // all.
    const Case cases[] = {
        {{401, R"({"error":"invalid_grant"})", {}}, RefreshError::rejected("invalid_grant"), "rejected"},
        {{400, "", {}}, RefreshError::rejected("refresh token rejected"), "rejected"},
        {{401, R"({"error":""})", {}}, RefreshError::rejected("refresh token rejected"), "rejected"},
        {{500, "", {}}, RefreshError::serverUnavailable(500), "serverUnavailable"},
        {{302, "", {}}, RefreshError::serverUnavailable(302), "serverUnavailable"},
        {{200, R"({"access_token":"","refresh_token":"r"})", {}},
         RefreshError::malformedResponse(),
         "malformedResponse"},
        {{200, R"({"access_token":"a"})", {}}, RefreshError::malformedResponse(), "malformedResponse"},
        {{204, "", {}}, RefreshError::malformedResponse(), "malformedResponse"},
    };
    for (const auto& c : cases) {
        // The log and the store outlive a single case, so old events must go; the new refresher
        // below starts again at generation 0.
        events->clear();
        script({{c.answer}});
        auto refresher = makeRefresher();
        EXPECT_EQ(refreshFailure(*refresher), c.expected) << c.answer.status << " " << c.answer.body;
        EXPECT_EQ(refresher->generation(), 0);
        EXPECT_EQ(store->load(CredentialItem::accessToken), std::nullopt) << "nothing may be stored";
        EXPECT_EQ(eventLines(), std::vector<std::string>{"authRefresh outcome=failed kind=" + c.eventKind});
    }
}

// Each case lists how long its attempts take. A loss after 3 seconds allows one retry, one after
// 12 does not. Two losses at 2 seconds each end at 4 with the retry used up, while 4 plus 6 ends
// at 10 with the window closed. An unknown error is retried like a lost answer, but a request that
// cannot have landed is reported at once after one send.
TEST_F(TokenRefresherTest, LostAnswerIsRetriedWithTheSameTokenOnlyInsideTheWindow) {
    const auto lost = TransportError::noResponse("URLError.-1005");
    struct Case {
        std::string name;
        std::vector<Step> steps;
        std::optional<RefreshError> expected;
        std::size_t sends;
    };
    const std::vector<Case> cases = {
        {"lost, then answered", {{lost, 3}, {tokensAnswer("a", "r")}}, std::nullopt, 2},
        {"lost twice within the window",
         {{lost, 2}, {lost, 2}},
         RefreshError::responseLostRetryExhausted(),
         2},
        {"first loss after 12 s", {{lost, 12}}, RefreshError::responseLostWindowClosed(), 1},
        {"second loss after the window", {{lost, 4}, {lost, 6}}, RefreshError::responseLostWindowClosed(), 2},
        {"error of another kind",
         {{std::runtime_error("boom"), 1}, {tokensAnswer("a", "r")}},
         std::nullopt,
         2},
        {"never landed",
         {{TransportError::unreachable("URLError.-1003")}},
         RefreshError::unreachable(R"(unreachable("URLError.-1003"))"),
         1},
    };
    for (const auto& c : cases) {
        sentTokens.clear();
        // Replaces the queue where script would append, so a failed case cannot pass its unused
        // steps on to the next.
        steps.assign(c.steps.begin(), c.steps.end());
        auto refresher = makeRefresher();
        if (c.expected) {
            EXPECT_EQ(refreshFailure(*refresher), *c.expected) << c.name;
        } else {
            EXPECT_NO_THROW(refresher->refresh(std::nullopt)) << c.name;
        }
        // Expects the same token once per send: a retry must repeat refresh-0.
        EXPECT_EQ(sentTokens, std::vector<std::string>(c.sends, "refresh-0")) << c.name;
        // The cases that succeed have replaced the stored token with "r", and the next case counts
        // on refresh-0.
        store->save(CredentialItem::refreshToken, "refresh-0");
    }
}

TEST_F(TokenRefresherTest, MissingOrUnreadableRefreshTokenSendsNothing) {
    store->deleteItem(CredentialItem::refreshToken);
    auto refresher = makeRefresher();
    EXPECT_EQ(refreshFailure(*refresher), RefreshError::rejected("no refresh token stored"));
    // An empty token is treated as a missing one and is not sent to the provider.
    store->save(CredentialItem::refreshToken, "");
    EXPECT_EQ(refreshFailure(*refresher), RefreshError::rejected("no refresh token stored"));
    EXPECT_TRUE(refreshFailure(*refresher).demandsRepair());

    auto broken = std::make_shared<BrokenStore>();
    broken->failLoads = true;
    store = broken;
    // A keyring that cannot be read is reported as a persistence failure, apart from the rejection
    // above, because a token may well be stored.
    EXPECT_EQ(refreshFailure(*makeRefresher()),
              RefreshError::persistenceFailed("refresh token unreadable: keyringLocked"));
    EXPECT_EQ(sendCount(), 0u);
}

TEST_F(TokenRefresherTest, TokensThatDoNotPersistIntactFailWithoutAdvancingTheGeneration) {
    auto stale = std::make_shared<StaleAccessTokenStore>();
    stale->save(CredentialItem::refreshToken, "refresh-0");
    // This first access token has to be in place, since the store drops an access token only when
    // it already holds one. The refresh then writes access-1, reads back access-0 and must notice
    // the difference.
    stale->save(CredentialItem::accessToken, "access-0");
    store = stale;
    script({{tokensAnswer("access-1", "refresh-1")}});
    auto refresher = makeRefresher();
    EXPECT_EQ(refreshFailure(*refresher),
              RefreshError::persistenceFailed("read-back did not match what was written"));
    EXPECT_EQ(refresher->generation(), 0);

    auto broken = std::make_shared<BrokenStore>();
    // Seeded through the inner store, so the refresh token can be read and the exchange takes
    // place before the first write fails.
    broken->inner.save(CredentialItem::refreshToken, "refresh-0");
    broken->failSaves = true;
    store = broken;
    script({{tokensAnswer("access-1", "refresh-1")}});
    EXPECT_EQ(refreshFailure(*makeRefresher()),
              RefreshError::persistenceFailed("write failed: keyringUnreachable"));
}

TEST(RefreshErrorTest, OnlyRejectionAndLostAnswersDemandRepair) {
    EXPECT_TRUE(RefreshError::rejected("x").demandsRepair());
    EXPECT_TRUE(RefreshError::responseLostWindowClosed().demandsRepair());
    EXPECT_TRUE(RefreshError::responseLostRetryExhausted().demandsRepair());
    EXPECT_FALSE(RefreshError::unreachable("x").demandsRepair());
    EXPECT_FALSE(RefreshError::serverUnavailable(503).demandsRepair());
    EXPECT_FALSE(RefreshError::persistenceFailed("x").demandsRepair());
    EXPECT_FALSE(RefreshError::malformedResponse().demandsRepair());
    // The description shows a number bare but puts quotes around text, as the next check expects.
    EXPECT_STREQ(RefreshError::serverUnavailable(503).what(), "serverUnavailable(503)");
    EXPECT_STREQ(RefreshError::rejected("no refresh token stored").what(),
                 R"(rejected("no refresh token stored"))");
}

TEST(PerformRefreshTest, SendsOneRefreshRequestToTheProvider) {
    testing::LoopbackServer server;
    server.script("POST", "/auth/v1/token", testing::LoopbackAnswer::json(200, R"({"access_token":"a"})"));
    URLSessionTransport transport;
    // The endpoint path replaces whatever path the base has: the bare address, the one with a
    // slash and the one ending in /project/ must all give the same target, without a doubled
    // slash.
    for (const std::string& base :
         {server.baseURL(), server.baseURL() + "/", server.baseURL() + "/project/"}) {
        auto response = performRefresh(transport, *Url::parse(base), "anon-key", "refresh-0");
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.body, R"({"access_token":"a"})");
    }
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/auth/v1/token?grant_type=refresh_token");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(request.header("apikey"), "anon-key");
        // The key travels in the apikey header alone, and the refresh token only in the body.
        EXPECT_EQ(request.header("Authorization"), std::nullopt);
        EXPECT_EQ(request.body, R"({"refresh_token":"refresh-0"})");
    }
}

TEST(PerformRefreshTest, AnswerDroppedOnTheWireIsRetriedOnceWithTheSameToken) {
    testing::LoopbackServer server;
    // Answers scripted for the same path are served in order, so the first request is cut off and
    // the second gets the tokens.
    server.script("POST", "/auth/v1/token", testing::LoopbackAnswer::dropped());
    server.script(
        "POST", "/auth/v1/token",
        testing::LoopbackAnswer::json(200, R"({"access_token":"access-1","refresh_token":"refresh-1"})"));
    auto store = std::make_shared<InMemoryCredentialStore>();
    store->save(CredentialItem::refreshToken, "refresh-0");
    // The clock stands still at 0, so the lost answer falls inside the retry window however slow
    // the machine is. The refresher also has to work without an event log.
    auto refresher = TokenRefresher::create(
        store, std::make_shared<FakeMonotonicClock>(0), nullptr,
        makePerformRefresh(std::make_shared<URLSessionTransport>(), *Url::parse(server.baseURL()), "k"));
    EXPECT_EQ(refresher->refresh(std::nullopt), (RefreshedTokens{"access-1", "refresh-1"}));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, R"({"refresh_token":"refresh-0"})");
    EXPECT_EQ(requests[1].body, requests[0].body);
}

TEST(PerformRefreshTest, ReturnsEveryStatusAndThrowsWhenNothingAnswers) {
    testing::LoopbackServer refusing;
    refusing.script("POST", "/auth/v1/token",
                    testing::LoopbackAnswer::json(401, R"({"error":"invalid_grant"})"));
    auto perform =
        makePerformRefresh(std::make_shared<URLSessionTransport>(), *Url::parse(refusing.baseURL()), "k");
    // A refusal comes back as an ordinary response, because turning statuses into errors is the
    // refresher's task; only a missing answer throws.
    EXPECT_EQ(perform("t").status, 401);

    testing::LoopbackServer silent;
    silent.script("POST", "/auth/v1/token", testing::LoopbackAnswer::dropped());
    auto performSilent =
        makePerformRefresh(std::make_shared<URLSessionTransport>(), *Url::parse(silent.baseURL()), "k");
    EXPECT_THROW(performSilent("t"), TransportError);
}

}  // namespace
}  // namespace ruzovired
