// The owed-request drain end to end: real stores in a temporary folder, the real API client over
// HTTP to a loopback workspace server, a manual sleeper.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "auth/OrvikAPIClient.h"
#include "auth/doubles/InMemoryCredentialStore.h"
#include "common/LogCapture.h"
#include "common/TempDir.h"
#include "consent/AdhocMeetingClient.h"
#include "consent/AdhocOwedDrain.h"
#include "consent/AuthorizationClient.h"
#include "consent/AuthorizationError.h"
#include "core/auth/ClientTestKit.h"
#include "servers/LoopbackClient.h"
#include "servers/LoopbackServer.h"
#include "support/CancellationError.h"
#include "support/Counter.h"

namespace ruzovired {
namespace {

using testing::LoopbackAnswer;
using testing::LoopbackServer;
using testing::RecordedRequest;
using testing::TempDir;
using Instant = AdhocOwedDrain::Instant;
using Scope = AdhocOwedDrain::Scope;
using std::chrono::seconds;

// Revocations and discard marks each have a path of their own. Retirements and classifications
// share the ad-hoc path as PATCH requests, so the handlers below tell them apart by the "classify"
// key in the body.
constexpr const char* kRevokePath = "/api/ruzovired/recording-authorization/revoke";
constexpr const char* kDiscardPath = "/api/ruzovired/recording-authorization/discard";
constexpr const char* kAdhocPath = "/api/ruzovired/meetings/adhoc";

// Time is passed into the drain, so one fixed instant, 14:00 UTC on 5 March 2026, makes due times
// and ages exact. Expected log text further down is derived from it, so changing it means changing
// that text too.
const Instant kNow = std::chrono::sys_days{std::chrono::year{2026} / 3 / 5} + std::chrono::hours{14};
// The identity the runs use by default. An owed revocation or mark is sent when the owner stored
// with it matches.
const PairingIdentity kMe{"user-1", "org-1"};

nlohmann::json bodyOf(const RecordedRequest& request) {
    return nlohmann::json::parse(request.body);
}

// Answers a classification as the server does when it takes the revision it was sent.
LoopbackAnswer acceptRevision(const RecordedRequest& request) {
    // The revision is echoed from the request because a classification counts as taken when the
    // answer names the revision that was sent. A fixed number would fail as soon as a record
    // reaches revision 2.
    const auto revision = bodyOf(request).at("classify").at("revision").get<std::int64_t>();
    return LoopbackAnswer::json(200, nlohmann::json{{"ok", true}, {"revision", revision}}.dump());
}

LoopbackAnswer revocationAnswer() {
    return LoopbackAnswer::json(
        200, R"({"revocationId":"rev-1","meetingId":"m-1","revokedAt":"2026-03-05T14:00:00.000Z"})");
}

// The exception pointer must hold an exception, as rethrowing a null one is undefined. Any other
// exception type gives false, so an ordinary network failure is not mistaken for a stop.
bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// A test writes records into the four queues with the owe methods, calls run, and then compares
// three things: the requests that reached the server, the report of the run, and the records left
// in the stores. Revocations and marks go out through the authorization client, retirements and
// classifications through the ad-hoc client.
class AdhocOwedDrainTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::storePairing(*credentials);
        answer("POST", kRevokePath, {revocationAnswer()});
        answer("POST", kDiscardPath, {LoopbackAnswer::json(200, "{}")});
        // By default every kind of request succeeds, so a test needs to replace just the route
        // whose failure it is about.
        server.respond("PATCH", kAdhocPath, [](const RecordedRequest& request) {
            return bodyOf(request).contains("classify") ? acceptRevision(request)
                                                        : LoopbackAnswer::json(200, "{}");
        });
    }

    // Answers in turn, the last one for ever after; wins over any earlier answers of the route.
    void answer(const std::string& method, const std::string& path, std::vector<LoopbackAnswer> inTurn) {
        // The counter is shared through a pointer, so copies of the handler go on counting
        // together, and it is atomic because the handler may run on another thread than the
        // test's.
        auto next = std::make_shared<std::atomic<std::size_t>>(0);
        server.respond(method, path, [inTurn = std::move(inTurn), next](const RecordedRequest&) {
            // With two answers the index runs 0, 1, 1 and so on. The list must hold at least one
            // answer, as size() - 1 would wrap around for an empty one and the lookup would read
            // past the end.
            return inTurn[std::min(next->fetch_add(1), inTurn.size() - 1)];
        });
    }

    bool logged(const std::string& line) const { return log.count(line) > 0; }

    // The instant is both the start of the record's age and its first due time: owed at kNow, it
    // is due at kNow.
    void oweRevocation(const std::string& id, const PairingIdentity& owner = kMe, Instant at = kNow) {
        drain.revocations().record(id, owner, at);
    }
    // The id is returned so that a test can check later whether a request or a report belongs to
    // this very mark or to one that replaced it.
    Uuid oweMark(const std::string& id, const PairingIdentity& owner = kMe, Instant at = kNow) {
        return drain.marks().record(id, owner, at, Uuid::random()).discardId;
    }
    void oweRetirement(const std::string& id, AdhocOwedAction action = AdhocOwedAction::close,
                       Instant at = kNow) {
        drain.store().record(id, action, at);
    }
    void oweClassification(const std::string& id, Instant at = kNow) {
        drain.store().recordClassification(id, "Weekly", AdhocMeetingType::deal, "deal-1", at);
    }
    void oweOneOfEach(Instant at = kNow) {
        oweRevocation("adhoc-r", kMe, at);
        oweMark("cal-m", kMe, at);
        oweRetirement("adhoc-c", AdhocOwedAction::close, at);
        oweClassification("adhoc-k", at);
    }

    AdhocOwedDrain::Report run(const Scope& scope, bool withAuthorization = true,
                               const PairingIdentity& identity = kMe, std::stop_token stop = {},
                               Instant now = kNow) {
        // Without authorization the drain gets a null pointer in place of the client. Records that
        // are too old are still cleared from all four queues in such a run.
        return drain.drain(adhoc, now, scope, withAuthorization ? &authorization : nullptr, identity, stop);
    }

    std::size_t sentCount() const { return server.requests().size(); }

    TempDir dir;
    LoopbackServer server;
    std::shared_ptr<InMemoryCredentialStore> credentials = std::make_shared<InMemoryCredentialStore>();
    // The helper object is a temporary, but the shared pointer it returns keeps the API client
    // alive for the fixture.
    std::shared_ptr<OrvikAPIClient> api = testing::LoopbackClient(server, credentials).client(0);
    AuthorizationClient authorization{api, std::nullopt, std::string("dev-1")};
    AdhocMeetingClient adhoc{api};
    // The drain is given the main store alone and places the revocation and mark stores beside it,
    // as the first test checks.
    AdhocOwedDrain drain{AdhocOwedStore(AdhocOwedStore::url(dir.path()))};
    testing::LogCapture log;
};

TEST_F(AdhocOwedDrainTest, TheMissingStoresLiveBesideTheMainOne) {
    EXPECT_EQ(drain.revocations().fileURL(), dir / "revocation-owed.json");
    EXPECT_EQ(drain.marks().fileURL(), dir / "discard-mark-owed.json");
    // Building the drain and asking for its paths leaves no main file behind, so the file's
    // existence later means that a record was written.
    EXPECT_FALSE(std::filesystem::exists(dir / "adhoc-owed.json"));
}

// The order is revocation, mark, retirements, then classification, and the request indexes below
// rely on it.
TEST_F(AdhocOwedDrainTest, ALaunchRunSendsEveryQueueInOrderAndSettlesIt) {
    // The same mark is owed again by the next line. The record keeps its first discardId, which is
    // why this value is the one expected in the request and in the report.
    const auto discardId = oweMark("cal-m");
    oweOneOfEach();
    // This retirement is due one second after the run's time, yet a launch run sends it. The later
    // instant also places it behind the close, at index 3.
    oweRetirement("adhoc-x", AdhocOwedAction::cancel, kNow + seconds{1});

    const auto report = run(Scope::launch());

    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 5U);
    EXPECT_EQ(bodyOf(sent[0]), (nlohmann::json{{"meetingExternalId", "adhoc-r"}, {"reason", "discard"}}));
    EXPECT_EQ(sent[1].path(), kDiscardPath);
    // The id travels in lower case whatever case string() gives, so the expected text is lowered
    // before the comparison.
    EXPECT_EQ(bodyOf(sent[1]).at("discardId"), [&] {
        auto text = discardId.string();
        std::transform(text.begin(), text.end(), text.begin(), ::tolower);
        return text;
    }());
    EXPECT_EQ(sent[2].method, "PATCH");
    EXPECT_EQ(bodyOf(sent[2]).at("end"), true);
    EXPECT_FALSE(bodyOf(sent[2]).contains("title"));
    EXPECT_EQ(bodyOf(sent[3]).at("cancel"), true);
    EXPECT_EQ(bodyOf(sent[4]).at("classify").at("revision"), 1);
    EXPECT_EQ(bodyOf(sent[4]).at("classify").at("dealId"), "deal-1");

    ASSERT_EQ(report.revocations.size(), 1U);
    EXPECT_FALSE(report.revocations[0].error);
    ASSERT_EQ(report.marks.size(), 1U);
    EXPECT_EQ(report.marks[0].discardId, discardId);
    ASSERT_EQ(report.retirements.size(), 2U);
    EXPECT_EQ(report.retirements[1].action, AdhocOwedAction::cancel);
    ASSERT_EQ(report.classifications.size(), 1U);
    EXPECT_EQ(report.classifications[0].outcome, ClassificationOutcome::ok());

    EXPECT_TRUE(drain.revocations().all().empty());
    EXPECT_TRUE(drain.marks().all().empty());
    EXPECT_TRUE(drain.store().all().empty());
    EXPECT_TRUE(drain.store().pendingClassifications().empty());
    // A delivered classification stays in the store, marked as synced, while delivered records of
    // the other three queues are removed.
    EXPECT_TRUE(drain.store().classification("adhoc-k")->synced);

    // A second launch finds nothing to send, so the count stays at 5. This shows that the synced
    // classification is passed over even when due times are ignored.
    const auto again = run(Scope::launch());
    EXPECT_EQ(sentCount(), 5U);
    EXPECT_TRUE(again.revocations.empty() && again.marks.empty() && again.retirements.empty() &&
                again.classifications.empty());
}

TEST_F(AdhocOwedDrainTest, ARevocationNeedingRepairEndsTheRun) {
    answer("POST", kRevokePath, {LoopbackAnswer::json(401, R"({"error":"jwt_expired"})")});
    // The 401 makes the API client ask for a new token, and this refusal of the refresh is what
    // leaves it in need of a repair.
    server.script("POST", "/auth/v1/token", LoopbackAnswer::json(400, R"({"error":"invalid_grant"})"));
    oweOneOfEach();

    const auto report = run(Scope::launch());

    // The failed revocation is reported, but nothing after it is tried: the three later queues
    // have a record each and still stay empty in the report.
    ASSERT_EQ(report.revocations.size(), 1U);
    EXPECT_TRUE(report.marks.empty());
    EXPECT_TRUE(report.retirements.empty());
    EXPECT_TRUE(report.classifications.empty());
    EXPECT_EQ(server.requestCount("POST", kDiscardPath), 0U);
    EXPECT_EQ(server.requestCount("PATCH", kAdhocPath), 0U);
    // A pause leaves the record as it was.
    EXPECT_EQ(drain.revocations().record("adhoc-r")->attempts, 0);
    EXPECT_EQ(drain.revocations().record("adhoc-r")->notBefore, kNow);
}

// Here the refresh succeeds and the server refuses the new token as well. The drain must treat
// this second 401 like a needed repair and end the run.
TEST_F(AdhocOwedDrainTest, ARevocationRefusedAgainAfterARefreshEndsTheRunToo) {
    answer("POST", kRevokePath, {LoopbackAnswer::json(401, "{}")});
    server.script("POST", "/auth/v1/token",
                  LoopbackAnswer::json(200, R"({"access_token":"at-2","refresh_token":"rt-2"})"));
    oweOneOfEach();

    const auto report = run(Scope::launch());

    ASSERT_EQ(report.revocations.size(), 1U);
    EXPECT_TRUE(report.marks.empty() && report.retirements.empty() && report.classifications.empty());
    EXPECT_EQ(server.requestCount("PATCH", kAdhocPath), 0U);
}

TEST_F(AdhocOwedDrainTest, ARetirementNeedingRepairEndsOnlyTheRetirements) {
    server.respond("PATCH", kAdhocPath, [](const RecordedRequest& request) {
        return bodyOf(request).contains("classify") ? acceptRevision(request)
                                                    : LoopbackAnswer::json(401, R"({"error":"jwt_expired"})");
    });
    server.script("POST", "/auth/v1/token", LoopbackAnswer::json(400, R"({"error":"invalid_grant"})"));
    // The earlier instant makes adhoc-1 the first to be sent. Its failure ends the queue, so
    // adhoc-2 is neither sent nor reported, and both records remain.
    oweRetirement("adhoc-1", AdhocOwedAction::close, kNow - seconds{2});
    oweRetirement("adhoc-2", AdhocOwedAction::cancel, kNow - seconds{1});
    oweClassification("adhoc-k");

    const auto report = run(Scope::launch(), false);

    ASSERT_EQ(report.retirements.size(), 1U);
    EXPECT_EQ(report.retirements[0].externalId, "adhoc-1");
    // The classification step still runs; the client, now waiting for a new sign-in, pauses it.
    ASSERT_EQ(report.classifications.size(), 1U);
    EXPECT_EQ(report.classifications[0].outcome, ClassificationOutcome::authPaused());
    EXPECT_EQ(drain.store().all().size(), 2U);
    EXPECT_EQ(drain.store().record("adhoc-1")->attempts, 0);
    EXPECT_EQ(drain.store().pendingClassifications().size(), 1U);
}

// A poll respects each record's due time, while a launch ignores it.
TEST_F(AdhocOwedDrainTest, LaunchSendsWhatIsNotYetDueAndPollDoesNot) {
    oweOneOfEach();
    drain.revocations().reschedule("adhoc-r", 1, kNow + seconds{1});
    drain.marks().reschedule("cal-m", 1, kNow + seconds{1});
    drain.store().reschedule("adhoc-c", AdhocOwedAction::close, 1, kNow + seconds{1}, kNow);
    drain.store().rescheduleClassification("adhoc-k", 1, 1, kNow + seconds{1}, kNow);

    const auto polled = run(Scope::poll());
    EXPECT_EQ(sentCount(), 0U);
    EXPECT_TRUE(polled.revocations.empty() && polled.marks.empty() && polled.retirements.empty() &&
                polled.classifications.empty());

    // The run's time now equals the due time exactly, and that already counts as due, so one
    // request goes out for each queue.
    const auto dueNow = run(Scope::poll(), true, kMe, {}, kNow + seconds{1});
    EXPECT_EQ(sentCount(), 4U);
    EXPECT_EQ(dueNow.classifications.size(), 1U);

    // Owing everything again gives four more records, the synced classification among them. The
    // revocation is put off by an hour and still goes out with the launch, which makes 4 + 4 = 8
    // requests.
    oweOneOfEach();
    drain.revocations().reschedule("adhoc-r", 1, kNow + seconds{3'600});
    run(Scope::launch());
    EXPECT_EQ(sentCount(), 8U);
}

// A discard scope for one meeting works even when nothing was stored for it: the drain makes up a
// revocation and a retirement for the run and sends them in that order, using the action from the
// scope.
TEST_F(AdhocOwedDrainTest, OnlyDiscardStandsInForMissingRecords) {
    const auto report = run(Scope::onlyDiscard("adhoc-9", AdhocOwedAction::cancel));

    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent[0].path(), kRevokePath);
    EXPECT_EQ(bodyOf(sent[0]).at("meetingExternalId"), "adhoc-9");
    EXPECT_EQ(bodyOf(sent[1]), (nlohmann::json{{"externalId", "adhoc-9"}, {"cancel", true}}));
    EXPECT_EQ(report.revocations.size(), 1U);
    EXPECT_EQ(report.retirements.size(), 1U);
    // Stand-ins are never written down.
    EXPECT_FALSE(std::filesystem::exists(dir / "revocation-owed.json"));
    EXPECT_FALSE(std::filesystem::exists(dir / "adhoc-owed.json"));
}

TEST_F(AdhocOwedDrainTest, OnlyDiscardWithAnIncompleteIdentitySendsJustTheRetirement) {
    // A made-up revocation needs both a user and an organization to belong to. When either is
    // missing it is left out, and the retirement, which needs no owner, still goes out.
    for (const PairingIdentity& identity :
         {PairingIdentity{"user-1", std::nullopt}, PairingIdentity{std::nullopt, "org-1"}}) {
        const auto before = sentCount();
        const auto report = run(Scope::onlyDiscard("adhoc-9", AdhocOwedAction::close), true, identity);
        EXPECT_TRUE(report.revocations.empty());
        ASSERT_EQ(report.retirements.size(), 1U);
        EXPECT_EQ(sentCount(), before + 1);
        EXPECT_EQ(server.requests().back().method, "PATCH");
    }
}

TEST_F(AdhocOwedDrainTest, OnlySendsTheStoredRevocationFirstAndNeverStandsInForIt) {
    // With no revocation stored for adhoc-1, this scope sends one request, the close. The discard
    // scope would have added a revocation here.
    oweRetirement("adhoc-1");
    run(Scope::only("adhoc-1", AdhocOwedAction::close));
    ASSERT_EQ(sentCount(), 1U);
    EXPECT_EQ(server.requests()[0].method, "PATCH");

    // Now a revocation is stored and goes out before the close, giving 1 + 2 = 3 requests. The one
    // for adhoc-other belongs to another meeting and must stay in its queue.
    oweRetirement("adhoc-2");
    oweRevocation("adhoc-2");
    oweRevocation("adhoc-other");
    run(Scope::only("adhoc-2", AdhocOwedAction::close));
    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 3U);
    EXPECT_EQ(bodyOf(sent[1]).at("meetingExternalId"), "adhoc-2");
    EXPECT_EQ(bodyOf(sent[2]).at("externalId"), "adhoc-2");
    EXPECT_TRUE(drain.revocations().record("adhoc-other"));
}

TEST_F(AdhocOwedDrainTest, SingleMeetingScopesTouchOnlyTheirMeeting) {
    oweMark("cal-1");
    oweMark("cal-2");
    oweClassification("adhoc-1");
    oweClassification("adhoc-2");

    // Each scope picks one record from one queue, so the two runs make one request each and the
    // other meeting's records are untouched.
    const auto marked = run(Scope::onlyMark("cal-2"));
    ASSERT_EQ(marked.marks.size(), 1U);
    EXPECT_EQ(marked.marks[0].externalId, "cal-2");
    EXPECT_TRUE(marked.classifications.empty());

    const auto classified = run(Scope::onlyClassification("adhoc-2"));
    ASSERT_EQ(classified.classifications.size(), 1U);
    EXPECT_EQ(classified.classifications[0].externalId, "adhoc-2");
    EXPECT_EQ(sentCount(), 2U);

    // A synced classification is not sent again.
    run(Scope::onlyClassification("adhoc-2"));
    EXPECT_EQ(sentCount(), 2U);
}

// A field that is known and differs from the current identity means the record can never be sent,
// so it is dropped with a log line. A field that is merely missing leaves the owner uncertain, so
// the record is kept but not sent.
TEST_F(AdhocOwedDrainTest, TheOwnerDecidesWhetherAnOwedDiscardIsSent) {
    struct Case {
        const char* name;
        PairingIdentity owner;
        bool kept;
    };
    // The first row differs in the user and lacks an organization: the difference wins and the
    // record is dropped. The third has the right user and no organization, so it is kept.
    for (const auto& c : {
             Case{"another user, no org", PairingIdentity{"user-2", std::nullopt}, false},
             Case{"another org", PairingIdentity{"user-1", "org-2"}, false},
             Case{"no org", PairingIdentity{"user-1", std::nullopt}, true},
             Case{"nobody", PairingIdentity{}, true},
         }) {
        SCOPED_TRACE(c.name);
        oweRevocation("adhoc-r", c.owner);
        oweMark("cal-m", c.owner);

        const auto report = run(Scope::launch());

        EXPECT_EQ(sentCount(), 0U);
        EXPECT_TRUE(report.revocations.empty() && report.marks.empty());
        EXPECT_EQ(drain.revocations().record("adhoc-r").has_value(), c.kept);
        EXPECT_EQ(drain.marks().record("cal-m").has_value(), c.kept);
        EXPECT_EQ(logged("revocation-owed: discard owed by another pairing identity \u2014 LOST, not sent"),
                  !c.kept);
        EXPECT_EQ(logged("discard-mark-owed: mark owed by another pairing identity \u2014 LOST, not sent"),
                  !c.kept);
        // Kept records and old log lines would carry over into the next row, where the same ids
        // are used again, so everything is cleared here.
        drain.revocations().deleteAll();
        drain.marks().deleteAll();
        log.clear();
    }
}

// The result of a send must be applied to the mark that was sent, not to whatever now has the same
// external id. A success could otherwise settle the newer mark, and a failure could reschedule it,
// so both statuses are tried.
TEST_F(AdhocOwedDrainTest, AMarkOwedAgainDuringItsSendIsLeftAlone) {
    for (const int status : {200, 500}) {
        SCOPED_TRACE(status);
        answer("POST", kDiscardPath, {LoopbackAnswer::json(status, "{}").heldUntilReleased()});
        const auto first = oweMark("cal-m");

        auto running = std::async(std::launch::async, [&] { return run(Scope::onlyMark("cal-m")); });
        // The wait makes sure the first mark's request is under way before the mark is replaced.
        // Replacing it sooner could make the run send the second one.
        ASSERT_TRUE(server.waitForHeld(1));
        drain.marks().settle("cal-m");
        const auto second = drain.marks().record("cal-m", kMe, kNow + seconds{5}, Uuid::random());
        // The answer has to be released before get(), because the run is waiting for it and get()
        // waits for the run.
        server.releaseHeld();
        const auto report = running.get();

        ASSERT_EQ(report.marks.size(), 1U);
        EXPECT_EQ(report.marks[0].discardId, first);
        EXPECT_EQ(static_cast<bool>(report.marks[0].error), status != 200);
        // The whole record is compared, so a changed attempt count or due time in the second mark
        // would also be noticed.
        EXPECT_EQ(drain.marks().record("cal-m"), second);
        drain.marks().deleteAll();
    }
}

// A failure that may pass raises the attempt count and moves the due time. The wait comes from the
// ladder, or from the server when it names one.
TEST_F(AdhocOwedDrainTest, ResultsSettleOrRescheduleTheRecordOnTheLadder) {
    answer("POST", kRevokePath, {LoopbackAnswer::json(500, "{}")});
    answer("POST", kDiscardPath, {LoopbackAnswer::json(429, "{}").withHeader("Retry-After", "5")});
    server.respond("PATCH", kAdhocPath, [](const RecordedRequest& request) {
        return bodyOf(request).contains("classify") ? LoopbackAnswer::json(404, "{}")
                                                    : LoopbackAnswer::json(410, R"({"error":"gone"})");
    });
    oweOneOfEach();
    // Starting counts are set by hand to reach chosen steps: 3 becomes 4 and waits 7,200 seconds,
    // 9 becomes 10 and waits 21,600.
    drain.revocations().reschedule("adhoc-r", 3, kNow);
    drain.store().reschedule("adhoc-c", AdhocOwedAction::close, 9, kNow, kNow);

    run(Scope::launch());

    EXPECT_EQ(drain.revocations().record("adhoc-r")->attempts, 4);
    EXPECT_EQ(drain.revocations().record("adhoc-r")->notBefore, kNow + seconds{7'200});
    EXPECT_EQ(drain.marks().record("cal-m")->attempts, 1);
    // The server's Retry-After of 5 seconds sets the wait for the mark.
    EXPECT_EQ(drain.marks().record("cal-m")->notBefore, kNow + seconds{5});
    EXPECT_EQ(drain.store().record("adhoc-c")->attempts, 10);
    EXPECT_EQ(drain.store().record("adhoc-c")->notBefore, kNow + seconds{21'600});
    // A 404 is final for a classification and removes the record, while the 410 above left its
    // retirement in the queue to be tried again.
    EXPECT_FALSE(drain.store().classification("adhoc-k"));
}

// Adding one at the limit must leave the count where it is in all four queues, as a plain addition
// would carry it past the limit.
TEST_F(AdhocOwedDrainTest, AttemptsAtTheCounterLimitStayThereAfterAnotherFailure) {
    answer("POST", kRevokePath, {LoopbackAnswer::json(500, "{}")});
    answer("POST", kDiscardPath, {LoopbackAnswer::json(500, "{}")});
    answer("PATCH", kAdhocPath, {LoopbackAnswer::json(500, "{}")});
    oweOneOfEach();
    drain.revocations().reschedule("adhoc-r", kCounterLimit, kNow);
    drain.marks().reschedule("cal-m", kCounterLimit, kNow);
    drain.store().reschedule("adhoc-c", AdhocOwedAction::close, kCounterLimit, kNow, kNow);
    drain.store().rescheduleClassification("adhoc-k", 1, kCounterLimit, kNow, kNow);

    run(Scope::launch());

    EXPECT_EQ(drain.revocations().record("adhoc-r")->attempts, kCounterLimit);
    EXPECT_EQ(drain.marks().record("cal-m")->attempts, kCounterLimit);
    EXPECT_EQ(drain.store().record("adhoc-c")->attempts, kCounterLimit);
    EXPECT_EQ(drain.store().classification("adhoc-k")->attempts, kCounterLimit);
}

TEST_F(AdhocOwedDrainTest, FinalRefusalsSettleWithTheirLogLines) {
    answer("POST", kRevokePath, {LoopbackAnswer::json(400, R"({"error":"invalid_json"})")});
    // The answers are given in turn, so the order of the marks decides which gets which: cal-m is
    // owed first and meets invalid_params, and cal-n, owed a second later, meets
    // meeting_not_found.
    answer("POST", kDiscardPath,
           {LoopbackAnswer::json(400, R"({"error":"invalid_params"})"),
            LoopbackAnswer::json(404, R"({"error":"meeting_not_found"})")});
    oweRevocation("adhoc-r");
    oweMark("cal-m");
    oweMark("cal-n", kMe, kNow + seconds{1});

    run(Scope::launch());

    EXPECT_TRUE(drain.revocations().all().empty());
    EXPECT_TRUE(drain.marks().all().empty());
    const auto lines = log.messages();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                // Just the start of the line is compared, as the rest of the text
                                // is not part of what this test fixes.
                                return line.starts_with("revocation-owed: settling a discard revoke on ");
                            }),
              1);
    EXPECT_TRUE(logged("discard-mark-owed: settling a mark the route called invalid_params"));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.starts_with("discard-mark-owed: settling a mark on ");
                            }),
              1);
    const auto entries = log.entries();
    // Refused parameters must show up at error level, so the level is checked together with the
    // text.
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const auto& entry) {
        return entry.level == SystemLogLevel::error &&
               entry.message.find("invalid_params") != std::string::npos;
    }));
}

// A stale answer does not end the matter: the same classification is owed again under the next
// revision, and it counts as synced once the server has accepted that one.
TEST_F(AdhocOwedDrainTest, AStaleRevisionIsOwedAgainAndSyncedOnlyWhenTaken) {
    server.respond("PATCH", kAdhocPath, [](const RecordedRequest& request) {
        if (bodyOf(request).at("classify").at("revision") == 1) {
            return LoopbackAnswer::json(409, R"({"error":"stale_revision"})");
        }
        return acceptRevision(request);
    });
    oweClassification("adhoc-k", kNow - seconds{60});
    const auto later = kNow + seconds{10};

    const auto stale = run(Scope::launch(), false, kMe, {}, later);
    // One entry shows that the new revision waits for another run, although it is due at once,
    // instead of being sent again in this one.
    ASSERT_EQ(stale.classifications.size(), 1U);
    EXPECT_EQ(stale.classifications[0].outcome, ClassificationOutcome::staleRevision());
    const auto reowed = drain.store().classification("adhoc-k");
    ASSERT_TRUE(reowed);
    EXPECT_EQ(reowed->revision, 2);
    EXPECT_FALSE(reowed->synced);
    // The original writing time is kept while the due time moves to the run's time. A reset here
    // would let a classification that keeps going stale outlive the age limit.
    EXPECT_EQ(reowed->writtenAt, kNow - seconds{60});
    EXPECT_EQ(reowed->notBefore, later);
    EXPECT_EQ(reowed->title, "Weekly");
    EXPECT_EQ(reowed->type, AdhocMeetingType::deal);

    // The poll uses the same instant as the due time, which is enough for revision 2 to be sent.
    const auto taken = run(Scope::poll(), false, kMe, {}, later);
    ASSERT_EQ(taken.classifications.size(), 1U);
    EXPECT_EQ(taken.classifications[0].revision, 2);
    EXPECT_EQ(taken.classifications[0].outcome, ClassificationOutcome::ok());
    EXPECT_TRUE(drain.store().classification("adhoc-k")->synced);
}

TEST_F(AdhocOwedDrainTest, RecordsPastTheirAgeLimitAreDroppedUnderEveryScope) {
    // One second past the limit is the youngest age that is dropped. Counted back from kNow, the
    // 30 days and one second give 2026-02-03T13:59:59Z, the time in the log lines below.
    const auto tooOld = kNow - AdhocOwedDrain::ttl - seconds{1};
    // The scopes that name a meeting use one that has no records, so the old records can disappear
    // through the age check alone, not through a send.
    for (const auto& scope : {Scope::launch(), Scope::poll(), Scope::onlyMark("cal-elsewhere"),
                              Scope::onlyClassification("adhoc-elsewhere"),
                              Scope::only("adhoc-elsewhere", AdhocOwedAction::close),
                              Scope::onlyDiscard("adhoc-elsewhere", AdhocOwedAction::cancel)}) {
        SCOPED_TRACE(static_cast<int>(scope.kind()));
        log.clear();
        oweOneOfEach(tooOld);

        run(scope, false);

        EXPECT_TRUE(drain.revocations().all().empty());
        EXPECT_TRUE(drain.marks().all().empty());
        EXPECT_TRUE(drain.store().all().empty());
        EXPECT_TRUE(drain.store().pendingClassifications().empty());
        const auto since = std::string(" owed since 2026-02-03T13:59:59Z (TTL)");
        EXPECT_TRUE(logged("revocation-owed: dropping a discard revoke" + since));
        EXPECT_TRUE(logged("discard-mark-owed: dropping a mark" + since));
        EXPECT_TRUE(logged("adhoc-owed: dropping a close" + since));
        EXPECT_TRUE(logged("adhoc-owed: dropping a classification" + since));
        // Some scopes may send a request for their own meeting, so the list need not be empty.
        // What must not appear is the outdated close.
        for (const auto& request : server.requests()) {
            EXPECT_NE(bodyOf(request).value("externalId", ""), "adhoc-c");
        }
    }
}

TEST_F(AdhocOwedDrainTest, ARecordExactlyAtTheAgeLimitStays) {
    // The limit itself is still allowed: a record is dropped when its age is greater than the
    // limit, not when it is equal.
    oweOneOfEach(kNow - AdhocOwedDrain::ttl);
    run(Scope::onlyMark("cal-elsewhere"));
    EXPECT_EQ(drain.revocations().all().size(), 1U);
    EXPECT_EQ(drain.marks().all().size(), 1U);
    EXPECT_EQ(drain.store().all().size(), 1U);
    EXPECT_EQ(drain.store().pendingClassifications().size(), 1U);
    EXPECT_TRUE(log.messages().empty());
}

// A run lists a queue once but looks at each record again before sending it, so a change made by
// someone else in between is respected.
TEST_F(AdhocOwedDrainTest, ARecordChangedAfterTheListingIsSkipped) {
    oweRevocation("adhoc-r1", kMe, kNow - seconds{1});
    oweRevocation("adhoc-r2");
    // While the first revocation is sent, another run reschedules the second one.
    server.respond("POST", kRevokePath, [&](const RecordedRequest& request) {
        // This handler changes the store while the drain waits for its answer, so the drain must
        // not hold the store locked during a send, or the two would wait for each other.
        if (bodyOf(request).at("meetingExternalId") == "adhoc-r1") {
            drain.revocations().reschedule("adhoc-r2", 1, kNow + seconds{60});
        }
        return revocationAnswer();
    });

    const auto report = run(Scope::launch());

    ASSERT_EQ(report.revocations.size(), 1U);
    EXPECT_EQ(report.revocations[0].externalId, "adhoc-r1");
    EXPECT_EQ(server.requestCount("POST", kRevokePath), 1U);
    // The count is still the one set by the handler, which shows that this run neither sent the
    // record nor rescheduled it again.
    EXPECT_EQ(drain.revocations().record("adhoc-r2")->attempts, 1);
}

// Every answer is held back, so both runs are certain to be working at the same time and meet each
// other's records in flight.
TEST_F(AdhocOwedDrainTest, TwoRunsAtOnceDeliverEveryRecordOnce) {
    server.respond("POST", kRevokePath,
                   [](const RecordedRequest&) { return revocationAnswer().heldUntilReleased(); });
    server.respond("POST", kDiscardPath, [](const RecordedRequest&) {
        return LoopbackAnswer::json(200, "{}").heldUntilReleased();
    });
    server.respond("PATCH", kAdhocPath, [](const RecordedRequest& request) {
        return (bodyOf(request).contains("classify") ? acceptRevision(request)
                                                     : LoopbackAnswer::json(200, "{}"))
            .heldUntilReleased();
    });
    const std::vector<std::string> ids{"a", "b", "c"};
    for (const auto& id : ids) {
        oweRevocation("adhoc-r" + id);
        oweMark("cal-m" + id);
        oweRetirement("adhoc-c" + id);
        oweClassification("adhoc-k" + id);
    }

    std::atomic<int> finished{0};
    const auto runOnce = [&] {
        auto report = run(Scope::launch());
        ++finished;
        return report;
    };
    auto first = std::async(std::launch::async, runOnce);
    // The first run must have a request open before the second starts. The second then has to pass
    // over that record and send another one, which brings the number of held requests to 2.
    ASSERT_TRUE(server.waitForHeld(1));
    auto second = std::async(std::launch::async, runOnce);
    ASSERT_TRUE(server.waitForHeld(2));
    // Each release lets the runs reach their next request, which is held again, so releasing has
    // to go on until both have finished. The short wait ends by itself when no further request
    // comes.
    while (finished < 2) {
        server.releaseHeld();
        server.waitForHeld(1, std::chrono::milliseconds(20));
    }
    const auto a = first.get();
    const auto b = second.get();

    // Which run gets which record depends on timing, so just the sums are fixed: three records in
    // each queue.
    EXPECT_EQ(a.revocations.size() + b.revocations.size(), 3U);
    EXPECT_EQ(a.marks.size() + b.marks.size(), 3U);
    EXPECT_EQ(a.retirements.size() + b.retirements.size(), 3U);
    EXPECT_EQ(a.classifications.size() + b.classifications.size(), 3U);
    std::map<std::string, int> deliveries;
    for (const auto& request : server.requests()) {
        const auto body = bodyOf(request);
        // The key joins the path and the meeting's id, taken from whichever of the two fields the
        // body has. Four queues with three ids give 12 different keys, and a count above 1 would
        // be a record sent twice.
        ++deliveries[request.path() + " " + body.value("meetingExternalId", body.value("externalId", ""))];
    }
    EXPECT_EQ(deliveries.size(), 12U);
    for (const auto& [what, count] : deliveries) {
        EXPECT_EQ(count, 1) << what;
    }
    EXPECT_TRUE(drain.revocations().all().empty());
    EXPECT_TRUE(drain.marks().all().empty());
    EXPECT_TRUE(drain.store().all().empty());
    EXPECT_TRUE(drain.store().pendingClassifications().empty());
}

TEST_F(AdhocOwedDrainTest, ASkippedInFlightRecordIsLeftToTheRunSendingIt) {
    answer("POST", kRevokePath, {revocationAnswer().heldUntilReleased()});
    oweRevocation("adhoc-r");

    auto first = std::async(std::launch::async, [&] { return run(Scope::launch()); });
    ASSERT_TRUE(server.waitForHeld(1));
    // The second run has to return while the first is still held, because the release comes after
    // it on this same thread. If it waited for the record in flight, the test would hang.
    const auto second = run(Scope::launch());
    server.releaseHeld();
    const auto firstReport = first.get();

    EXPECT_TRUE(second.revocations.empty());
    EXPECT_EQ(firstReport.revocations.size(), 1U);
    EXPECT_EQ(server.requestCount("POST", kRevokePath), 1U);
}

// Clearing old records and sending are separate duties: a stop ends the sending, but the clearing
// still covers all four queues.
TEST_F(AdhocOwedDrainTest, AStopAfterTheFirstSendEndsTheRunButEverySweepRuns) {
    answer("POST", kRevokePath, {revocationAnswer().heldUntilReleased()});
    oweRevocation("adhoc-r1", kMe, kNow - seconds{2});
    oweRevocation("adhoc-r2", kMe, kNow - seconds{1});
    // Fresh records in the later queues give the empty reports below a meaning, since without them
    // there would be nothing to send anyway.
    oweOneOfEach();
    oweRevocation("adhoc-old", kMe, kNow - AdhocOwedDrain::ttl - seconds{1});
    oweMark("cal-old", kMe, kNow - AdhocOwedDrain::ttl - seconds{1});
    oweRetirement("adhoc-old", AdhocOwedAction::cancel, kNow - AdhocOwedDrain::ttl - seconds{1});
    oweClassification("adhoc-old", kNow - AdhocOwedDrain::ttl - seconds{1});

    std::stop_source stop;
    auto running =
        std::async(std::launch::async, [&] { return run(Scope::launch(), true, kMe, stop.get_token()); });
    // The stop must arrive while the first request is open, so the test waits until the server
    // holds it.
    ASSERT_TRUE(server.waitForHeld(1));
    stop.request_stop();
    // The result is fetched before the held answer is released, so it is the stop that ends the
    // open request and not an answer from the server.
    const auto report = running.get();
    server.releaseHeld();

    ASSERT_EQ(report.revocations.size(), 1U);
    EXPECT_EQ(report.revocations[0].externalId, "adhoc-r1");
    EXPECT_TRUE(isCancellation(report.revocations[0].error));
    EXPECT_TRUE(report.marks.empty() && report.retirements.empty() && report.classifications.empty());
    EXPECT_EQ(sentCount(), 1U);
    // The outdated records are gone from each of the four stores, including the three whose
    // sending was never reached, while the unsent adhoc-r2 is kept for a later run.
    EXPECT_FALSE(drain.revocations().record("adhoc-old"));
    EXPECT_FALSE(drain.marks().record("cal-old"));
    EXPECT_FALSE(drain.store().record("adhoc-old"));
    EXPECT_FALSE(drain.store().classification("adhoc-old"));
    EXPECT_TRUE(drain.revocations().record("adhoc-r2"));
}

}  // namespace
}  // namespace ruzovired
