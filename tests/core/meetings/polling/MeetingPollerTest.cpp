// The poller end to end: real HTTP to a loopback workspace server through an API client that never
// retries, a hand-driven monotonic and wall clock, a manual sleeper and a scripted jitter.
#include "meetings/MeetingPoller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "auth/DeploymentProtection.h"
#include "auth/doubles/InMemoryCredentialStore.h"
#include "common/DeepJson.h"
#include "common/LogCapture.h"
#include "common/TempDir.h"
#include "common/TextFiles.h"
#include "meetings/polling/PollSchedule.h"
#include "servers/LoopbackClient.h"
#include "servers/LoopbackServer.h"
#include "support/Iso8601.h"

namespace ruzovired {
namespace {

using namespace std::chrono;
using testing::LoopbackAnswer;
using Outcome = MeetingPoller::PollOutcome;

// Drives a MeetingPoller against a loopback server and checks the outcome of each poll together
// with its side effects: requests sent, the offline copy on disk, warnings, events and the next
// pause. The fixture's server handler returns whatever answer the test set last, and time moves
// only when a test advances the fake clock. A typical test sets an answer, polls, then advances
// past the request floor and polls again. Tests that need a poll in flight hold the answer, act,
// and then release it.
constexpr const char* kFeedPath = "/api/ruzovired/meetings";
constexpr const char* kPollerAccessToken = "poller-access-token-5e1d";
const RuzoviredMeeting::Instant kPollWall = sys_days(year(2026) / 1 / 5) + hours(10);

// One feed row starting `ahead` after the wall clock and lasting an hour.
std::string feedRow(const std::string& id, seconds ahead) {
    return R"({"externalId":")" + id + R"(","startsAt":")" + formatIso8601Millis(kPollWall + ahead) +
           R"(","endsAt":")" + formatIso8601Millis(kPollWall + ahead + hours(1)) + "\"}";
}

// A feed of `count` rows "<prefix>0".. all started a minute ago.
std::string runningFeed(int count, const std::string& prefix = "m", const std::string& extra = "") {
    // The rows began 60 s ago and end 59 minutes ahead, so they are in progress at the fixed wall
    // time. Text passed as extra goes in front of the meetings key and must bring its own trailing
    // comma.
    std::string rows;
    for (int i = 0; i < count; ++i) {
        rows += (i == 0 ? "" : ",") + feedRow(prefix + std::to_string(i), seconds(-60));
    }
    return "{" + extra + R"("meetings":[)" + rows + "]}";
}

class MeetingPollerTest : public ::testing::Test {
  protected:
    // The members, the default poller among them, already exist when this body runs, so the
    // pairing only has to be stored before the first poll. The handler looks up the answer at each
    // request, which lets a test change it without registering a new handler.
    MeetingPollerTest() {
        testing::storePairing(*store, kPollerAccessToken);
        server.respond("GET", kFeedPath, [this](const testing::RecordedRequest&) {
            std::lock_guard lock(answerMutex);
            return answer;
        });
    }

    // Every request carries the access token; no log line may.
    ~MeetingPollerTest() override {
        // The poller goes first so that anything it logs while being destroyed is covered by the
        // checks below.
        poller.reset();
        EXPECT_EQ(logs.linesContaining(kPollerAccessToken), std::vector<std::string>{});
        EXPECT_EQ(logs.linesContaining(testing::LoopbackClient::anonKey), std::vector<std::string>{});
    }

    // Takes the same lock as the server handler, so an answer can be swapped while a poll runs on
    // another thread.
    void answerWith(LoopbackAnswer next) {
        std::lock_guard lock(answerMutex);
        answer = std::move(next);
    }
    void answerFeed(const std::string& body) { answerWith(LoopbackAnswer::json(200, body)); }

    // The budget is the client's number of retries. Zero is the value the poller accepts; any test
    // that passes another gets a poller that refuses to run.
    std::unique_ptr<MeetingPoller> makePoller(int budget = 0) { return makePoller(loopback.client(budget)); }
    std::unique_ptr<MeetingPoller> makePoller(std::shared_ptr<OrvikAPIClient> client) {
        return std::make_unique<MeetingPoller>(
            std::move(client), MeetingCache(cacheFile), monotonic, [this] { return wall; }, sleeper,
            [this](double lower, double upper) {
                // Records the requested range and returns its lower end, which makes a back-off
                // pause predictable: after failures nextDelay gives 30, and the upper end can be
                // read from draws.
                draws.push_back({lower, upper});
                return lower;
            },
            [this](const MeetingDetectionEvent& event) { delivered.push_back(event); });
    }

    // Polls after moving the monotonic clock past the floor.
    Outcome pollLater() {
        // Advances by exactly the floor, which is enough because a poll at 30 s is let through.
        // Use pollOnce directly to test the floor itself.
        monotonic->advance(PollSchedule::hardFloor);
        return poller->pollOnce();
    }

    std::size_t feedRequests() const { return server.requestCount("GET", kFeedPath); }

    testing::LogCapture logs;
    testing::TempDir dir;
    std::filesystem::path cacheFile = dir / "meetings-cache.json";
    testing::LoopbackServer server;
    std::shared_ptr<InMemoryCredentialStore> store = std::make_shared<InMemoryCredentialStore>();
    testing::LoopbackClient loopback{server, store};
    std::shared_ptr<FakeMonotonicClock> monotonic = std::make_shared<FakeMonotonicClock>(1000);
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    RuzoviredMeeting::Instant wall = kPollWall;
    std::vector<PollSchedule::Range> draws;
    std::vector<MeetingDetectionEvent> delivered;
    std::mutex answerMutex;
    LoopbackAnswer answer = LoopbackAnswer::json(200, R"({"meetings":[]})");
    // Keep this below the other members: its initializer calls makePoller, which reads loopback,
    // cacheFile, monotonic and sleeper, and members are initialized in order of declaration. It is
    // also destroyed before they are.
    std::unique_ptr<MeetingPoller> poller = makePoller();
};

TEST_F(MeetingPollerTest, ASecondPollWithinThirtySecondsIsRefusedAndOneAtThirtyGoesOut) {
    struct Case {
        const char* name;
        double gap;
        Outcome second;
        std::size_t requests;
    };
    const Case cases[] = {
        {"ten seconds later", 10, {Outcome::SkippedFloor{}}, 1},
        {"just short of thirty seconds", 29.999, {Outcome::SkippedFloor{}}, 1},
        {"exactly thirty seconds later", 30.0, {Outcome::Polled{0}}, 2},
    };
    for (const auto& c : cases) {
        // The floor belongs to one poller, so a new one may send at once although the shared clock
        // has not moved since the previous case. The server's request count does run on across
        // cases, hence the difference taken below.
        poller = makePoller();
        const auto before = feedRequests();
        EXPECT_EQ(poller->pollOnce(), Outcome{Outcome::Polled{0}}) << c.name;
        monotonic->advance(c.gap);
        EXPECT_EQ(poller->pollOnce(), c.second) << c.name;
        EXPECT_EQ(feedRequests() - before, c.requests) << c.name;
    }
}

// The floor counts from when a request is sent, not from its answer. The wake must also return
// while the first poll is still waiting, since the answer is released only afterwards; a wake that
// waited for the first poll would hang here.
TEST_F(MeetingPollerTest, APollAskedForWhileTheFirstRequestIsUnansweredMeetsTheFloor) {
    answerWith(LoopbackAnswer::json(200, R"({"meetings":[]})").heldUntilReleased());
    // The async policy is needed: a deferred poll would not start until get, and the wait for a
    // held request would fail.
    auto first = std::async(std::launch::async, [this] { return poller->pollOnce(); });
    ASSERT_TRUE(server.waitForHeld(1));
    monotonic->advance(10);

    EXPECT_EQ(poller->handleWake(), Outcome{Outcome::SkippedFloor{}});
    server.releaseHeld();
    EXPECT_EQ(first.get(), Outcome{Outcome::Polled{0}});
    EXPECT_EQ(feedRequests(), 1U);
}

// Each poll is made past the floor, so it is the retry setting that refuses it and not the timing.
// The log line is written for the first refusal only, to keep a lasting misconfiguration from
// filling the log.
TEST_F(MeetingPollerTest, AClientThatWouldRetryIsRefusedOnEveryPollAndLoggedOnce) {
    poller = makePoller(5);
    for (int poll = 0; poll < 3; ++poll) {
        EXPECT_EQ(pollLater(), Outcome{Outcome::MisconfiguredClient{}});
    }
    EXPECT_EQ(feedRequests(), 0U);
    EXPECT_EQ(logs.count("[ruzovired.meetings] poller refusing to run: client has maxTransientRetries != 0, "
                         "which would break the 30s request floor"),
              1);
}

TEST_F(MeetingPollerTest, APairingThatNeedsRepairDeletesTheOfflineCopyAndSendsNothingWhileItLasts) {
    testing::writeText(cacheFile, runningFeed(1));
    auto client = loopback.client(0);
    client->setPairingState(PairingState::repairRequired);
    poller = makePoller(client);

    EXPECT_EQ(poller->pollOnce(), Outcome{Outcome::SkippedRepairRequired{}});
    EXPECT_FALSE(std::filesystem::exists(cacheFile));
    EXPECT_EQ(pollLater(), Outcome{Outcome::SkippedRepairRequired{}});
    EXPECT_EQ(feedRequests(), 0U);

    // The clock has not moved since the last refusal, yet this poll goes out: a refusal for repair
    // sends nothing and so does not start the floor. It does not count as a failure either, so the
    // pause is the ordinary 300 s and no jitter is drawn.
    client->setPairingState(PairingState::paired);
    EXPECT_EQ(poller->pollOnce(), Outcome{Outcome::Polled{0}}) << "no request left while it lasted";
    EXPECT_EQ(poller->nextDelay(), 300) << "the refusals counted no failure";
    EXPECT_EQ(draws, std::vector<PollSchedule::Range>{});
    ASSERT_TRUE(std::filesystem::exists(cacheFile));

    // This poll comes within 30 s of the accepted one. Were the floor checked first, the outcome
    // would be SkippedFloor and the copy just written would stay on disk.
    client->setPairingState(PairingState::repairRequired);
    EXPECT_EQ(poller->pollOnce(), Outcome{Outcome::SkippedRepairRequired{}})
        << "the repair comes before the floor";
    EXPECT_FALSE(std::filesystem::exists(cacheFile));
    EXPECT_EQ(feedRequests(), 1U);
}

// The copy is used for the first failure of a poller that has accepted no feed; the second failure
// is a plain Failed even though the first one loaded two meetings. Each case needs a new poller
// for that reason.
TEST_F(MeetingPollerTest, WithTheServerDownTheOfflineCopyStandsInOnceBeforeAnyFeedIsAccepted) {
    struct Case {
        const char* name;
        std::string cacheText;
        bool readable;
    };
    const Case cases[] = {
        {"a valid copy", runningFeed(2), true},
        {"a corrupt copy", "{not json", false},
    };
    for (const auto& c : cases) {
        testing::writeText(cacheFile, c.cacheText);
        poller = makePoller();
        answerWith(LoopbackAnswer::dropped());
        const auto first = pollLater();
        if (c.readable) {
            EXPECT_EQ(first, Outcome{Outcome::FailedFromCache{2}}) << c.name;
            EXPECT_EQ(poller->meetings().size(), 2U) << c.name;
        } else {
            EXPECT_TRUE(std::holds_alternative<Outcome::Failed>(first.value)) << c.name;
        }
        EXPECT_TRUE(std::holds_alternative<Outcome::Failed>(pollLater().value)) << c.name;
    }
}

TEST_F(MeetingPollerTest, AFeedOrOfflineCopyNestedTooDeepIsAFailure) {
    for (const auto& c : testing::tooDeepVersionsOf(runningFeed(2))) {
        poller = makePoller();
        answerFeed(c.text);
        EXPECT_TRUE(std::holds_alternative<Outcome::Failed>(pollLater().value)) << "feed: " << c.name;
        EXPECT_TRUE(poller->meetings().empty()) << "feed: " << c.name;

        testing::writeText(cacheFile, c.text);
        // A new poller is needed because the offline copy is considered only once, and the failed
        // feed above may have used up that chance.
        poller = makePoller();
        answerWith(LoopbackAnswer::dropped());
        EXPECT_TRUE(std::holds_alternative<Outcome::Failed>(pollLater().value)) << "offline copy: " << c.name;
        EXPECT_TRUE(poller->meetings().empty()) << "offline copy: " << c.name;
    }
}

TEST_F(MeetingPollerTest, RecordingDisabledDeletesTheOfflineCopyAndCountsAsAFailure) {
    testing::writeText(cacheFile, runningFeed(1));
    answerWith(LoopbackAnswer::json(403, R"({"error":"recording_disabled"})"));

    EXPECT_EQ(poller->pollOnce(), Outcome{Outcome::SkippedRecordingDisabled{}});
    EXPECT_FALSE(std::filesystem::exists(cacheFile));
    // Called for its side effect: the drawn range of 30 to 60 is the one for a single failure,
    // which shows that the refusal was counted.
    poller->nextDelay();
    EXPECT_EQ(draws, (std::vector<PollSchedule::Range>{{30, 60}}));
}

// Only the recording_disabled error gets its own outcome; a 403 with another error is an ordinary
// failure. The meetings already accepted stay in memory, and the outcome is Failed rather than
// FailedFromCache because a feed has been accepted before.
TEST_F(MeetingPollerTest, AnotherRefusalAfterAnAcceptedFeedIsAPlainFailure) {
    answerFeed(runningFeed(1));
    ASSERT_EQ(poller->pollOnce(), Outcome{Outcome::Polled{1}});
    answerWith(LoopbackAnswer::json(403, R"({"error":"forbidden"})"));

    EXPECT_TRUE(std::holds_alternative<Outcome::Failed>(pollLater().value));
    EXPECT_EQ(poller->meetings().size(), 1U);
}

// The status alone would pass this page as a feed. The failure has to carry the text of the
// diagnosis, which must also cope with the white space before the doctype.
TEST_F(MeetingPollerTest, AnHtmlPageWithStatus200FailsWithTheDiagnosis) {
    const std::string page = "  \n<!DOCTYPE html><html><body>Log in</body></html>";
    answerWith([&] {
        auto html = LoopbackAnswer::withStatus(200);
        html.body = page;
        return html.withHeader("Content-Type", "text/html");
    }());

    EXPECT_EQ(poller->pollOnce(), Outcome{Outcome::Failed{*DeploymentProtection::diagnose(page)}});
}

TEST_F(MeetingPollerTest, AFeedOf200RowsWarnsOncePerRunOfCutFeedsAndEndsNoMissingMeeting) {
    answerFeed(runningFeed(1, "running"));
    ASSERT_EQ(poller->pollOnce(), Outcome{Outcome::Polled{1}});
    const auto truncated = MeetingDetectionWarning::truncatedResponse(200);

    // These rows are m0 to m199, so running0 is missing. With 200 rows the feed counts as cut, and
    // a missing row no longer proves that the meeting is over.
    answerFeed(runningFeed(200));
    EXPECT_EQ(pollLater(), Outcome{Outcome::Polled{200}});
    EXPECT_EQ(pollLater(), Outcome{Outcome::Polled{200}});
    EXPECT_EQ(poller->warnings(), std::vector{truncated}) << "a second cut feed adds no warning";
    for (const auto& event : poller->events()) {
        EXPECT_FALSE(std::holds_alternative<MeetingDetectionEvent::MeetingEnded>(event.value))
            << "a meeting missing from a cut feed is not ended";
    }

    // One row fewer is a complete feed and closes the run of cut ones, so the next 200 rows warn
    // again. That makes two warnings and two log lines for three cut feeds.
    answerFeed(runningFeed(199));
    EXPECT_EQ(pollLater(), Outcome{Outcome::Polled{199}});
    answerFeed(runningFeed(200));
    EXPECT_EQ(pollLater(), Outcome{Outcome::Polled{200}});
    EXPECT_EQ(poller->warnings(), (std::vector{truncated, truncated})) << "199 rows re-arm the warning";
    EXPECT_EQ(logs.count("[ruzovired.meetings] truncatedResponse(count: 200)"), 2);
}

// The skew is server time less local time, here 90 s, and the snapshot adds it to the wall clock.
// A feed without serverNow must reset it, or the snapshot would go on using an outdated
// correction.
TEST_F(MeetingPollerTest, TheServerClockSetsTheSkewAndAFeedWithoutItClearsIt) {
    answerFeed(
        runningFeed(1, "m", R"("serverNow":")" + formatIso8601Millis(kPollWall + seconds(90)) + "\","));
    ASSERT_EQ(poller->pollOnce(), Outcome{Outcome::Polled{1}});
    EXPECT_EQ(poller->clockSkewSeconds(), 90.0);
    EXPECT_EQ(poller->pollSnapshot().now, kPollWall + seconds(90));
    EXPECT_EQ(poller->pollSnapshot().meetings, poller->meetings());

    answerFeed(runningFeed(1));
    ASSERT_EQ(pollLater(), Outcome{Outcome::Polled{1}});
    EXPECT_EQ(poller->clockSkewSeconds(), std::nullopt);
    EXPECT_EQ(poller->pollSnapshot().now, kPollWall);
}

TEST_F(MeetingPollerTest, KeepsTheNewest200EventsAndDeliversEachInOrder) {
    answerFeed(runningFeed(150, "a"));
    ASSERT_EQ(poller->pollOnce(), Outcome{Outcome::Polled{150}});
    answerFeed(runningFeed(150, "b"));
    ASSERT_EQ(pollLater(), Outcome{Outcome::Polled{150}});

    ASSERT_EQ(delivered.size(), 300U);
    const auto kept = poller->events();
    ASSERT_EQ(kept.size(), 200U);
    // Of the 300 delivered events the first 100 have been dropped, so the oldest one kept is at
    // index 100. The callback sees them all; only the stored list is limited.
    EXPECT_EQ(kept.front(), delivered[100]);
    EXPECT_EQ(kept.back(), delivered.back());
}

TEST_F(MeetingPollerTest, TheOfflineCopyHoldsTheMinimizedBodyOfEachAcceptedFeed) {
    // The smaller feed comes second to show that the copy is replaced: rows left over from the
    // first feed would make the texts differ.
    for (const int rows : {3, 1}) {
        answerFeed(runningFeed(rows));
        ASSERT_EQ(pollLater(), Outcome{Outcome::Polled{rows}});
        EXPECT_EQ(testing::readText(cacheFile), MeetingCache::minimizedBody(poller->meetings())) << rows;
    }
}

TEST_F(MeetingPollerTest, TheOutcomeOfAPollSetsThePauseThatFollows) {
    answerFeed("{\"meetings\":[" + feedRow("soon", seconds(600)) + "]}");
    ASSERT_EQ(poller->pollOnce(), Outcome{Outcome::Polled{1}});
    EXPECT_EQ(poller->nextDelay(), 60) << "a meeting starts within fifteen minutes";

    answerWith(LoopbackAnswer::withStatus(500));
    ASSERT_TRUE(std::holds_alternative<Outcome::Failed>(pollLater().value));
    ASSERT_TRUE(std::holds_alternative<Outcome::Failed>(pollLater().value));
    // Two failures double the upper end from 60 to 120. The pause itself is 30 because the
    // scripted jitter returns the lower end.
    EXPECT_EQ(poller->nextDelay(), 30);
    EXPECT_EQ(draws.back(), (PollSchedule::Range{30, 120})) << "two failures";

    // No clock advance here, so the floor refuses the poll. The refusal neither adds a failure nor
    // clears the two before it, and the next draw has the same range.
    ASSERT_EQ(poller->pollOnce(), Outcome{Outcome::SkippedFloor{}});
    poller->nextDelay();
    EXPECT_EQ(draws.back(), (PollSchedule::Range{30, 120})) << "the floor changes nothing";

    answerFeed(R"({"meetings":[]})");
    ASSERT_EQ(pollLater(), Outcome{Outcome::Polled{0}});
    EXPECT_EQ(poller->nextDelay(), 300) << "no meeting near";
}

// With a wake each second the floor lets requests through at 0, 30, up to 3570 s, which makes 120.
// Alternating success and failure must not open a way around it. The lower bound shows the
// opposite rule: back-off lengthens the loop's pauses but does not hold back a wake.
TEST_F(MeetingPollerTest, AnHourOfFlappingFailuresWithAWakeEverySecondSendsAtMost120Requests) {
    int served = 0;
    server.respond("GET", kFeedPath, [&served](const testing::RecordedRequest&) {
        return ++served % 2 == 0 ? LoopbackAnswer::json(200, R"({"meetings":[]})")
                                 : LoopbackAnswer::withStatus(503);
    });
    for (int second = 0; second < 3600; ++second) {
        poller->handleWake();
        monotonic->advance(1);
    }
    EXPECT_LE(feedRequests(), 120U);
    EXPECT_GE(feedRequests(), 119U);
}

TEST_F(MeetingPollerTest, TheLoopReportsEachOutcomeAndPausesByTheScheduleUntilStopped) {
    std::vector<Outcome> outcomes;
    std::stop_source stop;
    // Stops the loop at its second pause.
    struct StoppingSleeper final : Sleeper {
        explicit StoppingSleeper(std::stop_source source) : source(std::move(source)) {}
        bool sleep(double seconds, std::stop_token) override {
            pauses.push_back(seconds);
            if (pauses.size() == 2) {
                source.request_stop();
            }
            // The result is true even after the stop request, so the loop has to look at its stop
            // token to end. The source held here is a copy that shares its stop state with the
            // test's own.
            return true;
        }
        std::stop_source source;
        std::vector<double> pauses;
    };
    auto stopping = std::make_shared<StoppingSleeper>(stop);
    poller = std::make_unique<MeetingPoller>(
        loopback.client(0), MeetingCache(cacheFile), monotonic, [this] { return wall; }, stopping, nullptr,
        nullptr, [&outcomes](const Outcome& outcome) { outcomes.push_back(outcome); });

    poller->run(stop.get_token());

    // The clock stands still during the pauses, so the second round meets the floor. The pause
    // stays at 300 because that refusal leaves the schedule alone.
    EXPECT_EQ(outcomes, (std::vector<Outcome>{{Outcome::Polled{0}}, {Outcome::SkippedFloor{}}}));
    EXPECT_EQ(stopping->pauses, (std::vector<double>{300, 300}));
}

TEST_F(MeetingPollerTest, StoppingAbortsARequestInFlightAndLaterPollsSendNothing) {
    answerWith(LoopbackAnswer::json(200, R"({"meetings":[]})").heldUntilReleased());
    poller->start();
    ASSERT_TRUE(server.waitForHeld(1));

    // Stopping must end the held request by itself, as the server releases it only later. The wake
    // that follows falls within the floor but reports Failed, so the stopped state is checked
    // before the floor.
    poller->stop();
    EXPECT_TRUE(std::holds_alternative<Outcome::Failed>(poller->handleWake().value));
    server.releaseHeld();
    EXPECT_EQ(feedRequests(), 1U);
    EXPECT_FALSE(std::filesystem::exists(cacheFile)) << "the aborted poll wrote nothing";
}

TEST_F(MeetingPollerTest, APollAnsweredAfterTheCopyWasLetGoNeitherWritesNorReadsIt) {
    struct Case {
        const char* name;
        LoopbackAnswer answer;
        bool polled;
    };
    const Case cases[] = {
        {"a feed", LoopbackAnswer::json(200, runningFeed(2)), true},
        {"the server down", LoopbackAnswer::dropped(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(cacheFile);
        testing::writeText(cacheFile, runningFeed(1));
        poller = makePoller();
        auto held = c.answer;
        answerWith(held.heldUntilReleased());
        auto first = std::async(std::launch::async, [this] { return poller->pollOnce(); });
        ASSERT_TRUE(server.waitForHeld(1));

        // The copy is let go while the request is under way, so the poll must look at this again
        // once its answer arrives. The text is read after the call, which keeps the comparison to
        // what the late answer does to the file.
        poller->dropCache();
        const auto kept = testing::readText(cacheFile);
        server.releaseHeld();
        const auto outcome = first.get();

        EXPECT_EQ(std::holds_alternative<Outcome::Polled>(outcome.value), c.polled);
        EXPECT_TRUE(std::holds_alternative<Outcome::Polled>(outcome.value) ||
                    std::holds_alternative<Outcome::Failed>(outcome.value))
            << "the dropped copy never stands in";
        EXPECT_EQ(testing::readText(cacheFile), kept) << "the copy is as it was when let go";
    }
}

}  // namespace
}  // namespace ruzovired
