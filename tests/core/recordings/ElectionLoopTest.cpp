// The election over real recordings in a real store, reporting to a loopback workspace server over
// real HTTP through the real reporter, with waits taken by hand: how long it waits, what it stores,
// when it parks, one flight per recording, withdrawing, and the replays.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "common/GateSleeper.h"
#include "core/upload/UploaderTestKit.h"
#include "recordings/ElectionLoop.h"
#include "support/doubles/ManualSleeper.h"

namespace ruzovired {

// GoogleTest finds this printer by argument-dependent lookup, so it has to sit in the namespace
// that encloses the enum and not in the anonymous one below. Without it a failed comparison would
// not show the resolution's text.
void PrintTo(ElectionLoop::Resolution resolution, std::ostream* out) {
    *out << rawValue(resolution);
}

namespace {

using Resolution = ElectionLoop::Resolution;
using Sound = testing::UploaderChannelSound;
using testing::LoopbackAnswer;

// Builds a 200 answer for the test meeting. With no retryAfter the key is left out of the body
// altogether, so "no retry after" and "retry after 0" reach the reporter as two different answers.
LoopbackAnswer electionAnswer(const std::string& role,
                              std::optional<std::int64_t> retryAfter = std::nullopt) {
    nlohmann::json body{{"meetingId", testing::kUploaderMeetingId}, {"role", role}};
    if (retryAfter) {
        body["retryAfterSeconds"] = *retryAfter;
    }
    return LoopbackAnswer::json(200, body.dump());
}

// Records each wait and lets the test look at the store while the flight waits.
class LookingSleeper final : public Sleeper {
  public:
    // The callback is copied in before any flight starts and may refer to things the test fills in
    // later, as long as they are set before the first sleep.
    explicit LookingSleeper(std::function<void()> look) : look_(std::move(look)) {}
    // Returns at once instead of waiting, so a minute costs no real time. The callback runs before
    // the lock is taken, so it may read waits() itself without deadlocking. The result is false
    // once a stop has been requested.
    bool sleep(double seconds, std::stop_token stop) override {
        look_();
        std::lock_guard lock(mutex_);
        waits_.push_back(seconds);
        return !stop.stop_requested();
    }
    std::vector<double> waits() const {
        std::lock_guard lock(mutex_);
        return waits_;
    }

  private:
    std::function<void()> look_;
    // Guards waits_, which the flight writes and the test reads. It is mutable so that the const
    // reader can lock it.
    mutable std::mutex mutex_;
    std::vector<double> waits_;
};

// One world, its loop, and what the loop asked of the upload.
class ElectionHarness {
  public:
    // The closures capture this, so the harness must stay where it was built. With realUploads
    // false an elected recording counts as uploaded without any audio being sent, which keeps the
    // election tests free of upload traffic.
    explicit ElectionHarness(std::shared_ptr<Sleeper> sleeper, bool realUploads = false)
        : loop(
              world.store, AvailabilityReporter(world.api, "dev-1"), uploadClosure(realUploads),
              [this](const Uuid& id) {
                  {
                      std::lock_guard lock(mutex_);
                      cancelled_.push_back(id);
                  }
                  // The withdrawal is passed on to the real uploader after the lock is released,
                  // so the harness mutex is never held while transfers are being cut.
                  world.uploader().cancelTransfers(id);
              },
              world.wallClock(), std::move(sleeper), world.ledger) {}

    // The answers to the reports, in order; the last one keeps answering.
    void answerReports(const std::vector<LoopbackAnswer>& answers) {
        for (const auto& answer : answers) {
            world.server.script("POST", testing::kUploaderReportPath, answer);
        }
    }
    std::size_t reports() const { return world.server.requestCount("POST", testing::kUploaderReportPath); }
    std::vector<Uuid> uploads() const {
        std::lock_guard lock(mutex_);
        return uploads_;
    }
    std::vector<Uuid> cancelled() const {
        std::lock_guard lock(mutex_);
        return cancelled_;
    }

    // Declared before the loop because members are built in this order and the loop's initialiser
    // already reads the world's store, api, clock and ledger. Destruction runs the other way, so
    // the loop goes first.
    testing::UploaderWorld world;
    ElectionLoop loop;

  private:
    ElectionLoop::Upload uploadClosure(bool realUploads) {
        return [this, realUploads](const Uuid& id, std::stop_token stop) {
            {
                // The id is noted before the outcome is chosen, so uploads() lists a request even
                // when the real upload later fails or is cancelled.
                std::lock_guard lock(mutex_);
                uploads_.push_back(id);
            }
            return realUploads ? world.uploader().upload(id, std::move(stop))
                               : AudioUploader::Outcome::uploaded();
        };
    }

    mutable std::mutex mutex_;
    std::vector<Uuid> uploads_;
    std::vector<Uuid> cancelled_;
};

TEST(ElectionLoop, EightUndecidedAnswersReportEightTimesAMinuteApartThenParkQuietly) {
    std::vector<std::int64_t> attemptsSeen;
    // The harness takes the sleeper in its constructor, so the sleeper has to exist first. Its
    // callback therefore captures world and id by reference, and both are given their real values
    // before resolve() can reach the first wait.
    testing::UploaderWorld* world = nullptr;
    Uuid id = Uuid::random();
    auto sleeper = std::make_shared<LookingSleeper>([&] {
        const auto report = world->store->item(id).report;
        // -1 stands for a recording with no report state, so a wait that began before the attempt
        // was stored would show up in the list instead of dereferencing an empty optional.
        attemptsSeen.push_back(report ? report->attempts : -1);
    });
    ElectionHarness h(sleeper);
    world = &h.world;
    id = h.world.recording(Sound::loud, Sound::loud, std::nullopt);
    h.answerReports({electionAnswer("pending")});

    EXPECT_EQ(h.loop.resolve(id), Resolution::parkedQuiet);

    EXPECT_EQ(h.reports(), 8u);
    // Eight waits for eight reports: the flight also waits after the last undecided answer and
    // parks only then.
    EXPECT_EQ(sleeper->waits(), std::vector<double>(8, 60));
    // Each attempt is already in the store when its wait begins, so a flight cut short during a
    // wait keeps its count.
    EXPECT_EQ(attemptsSeen, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    const auto item = h.world.store->item(id);
    // The sleeper does not move the wall clock, so the date of the last report and the date of
    // parking are the same moment here.
    EXPECT_EQ(item.report, (AvailabilityReportState{h.world.wallNow(), 8, h.world.wallNow()}));
    EXPECT_EQ(item.role, std::nullopt);
    EXPECT_TRUE(h.uploads().empty());
}

TEST(ElectionLoop, WaitsWhatTheServerAsksWithinASecondAndADay) {
    struct Case {
        const char* name;
        LoopbackAnswer first;
        double wait;
    };
    // The first answer sets the one wait and the observer answer after it ends the flight. Zero
    // counts as no request and gives the usual 60 s, while 0.2 s is raised to 1 s and 10^12 s is
    // cut to 86,400 s, which is one day. A server error waits 60 s as well.
    const Case cases[] = {
        {"undecided, retry after 0", electionAnswer("pending", 0), 60},
        {"undecided, retry after 1", electionAnswer("pending", 1), 1},
        {"undecided, no retry after", electionAnswer("pending"), 60},
        {"undecided, retry after 10^12", electionAnswer("pending", 1'000'000'000'000), 86'400},
        {"rate limited, 0.2 s", LoopbackAnswer::withStatus(429).withHeader("Retry-After", "0.2"), 1},
        {"rate limited, no retry after", LoopbackAnswer::withStatus(429), 60},
        {"a server error", LoopbackAnswer::withStatus(500), 60},
    };
    for (const auto& c : cases) {
        auto sleeper = std::make_shared<ManualSleeper>();
        // A new world for each case keeps the scripted answers, the request count and the stored
        // state of one case out of the next.
        ElectionHarness h(sleeper);
        const auto id = h.world.recording(Sound::loud, Sound::loud, std::nullopt);
        h.answerReports({c.first, electionAnswer("observer")});

        EXPECT_EQ(h.loop.resolve(id), Resolution::observer) << c.name;

        EXPECT_EQ(sleeper->requests(), std::vector<double>{c.wait}) << c.name;
        EXPECT_EQ(h.reports(), 2u) << c.name;
        const auto item = h.world.store->item(id);
        EXPECT_EQ(item.role, RecordingRole::observer) << c.name;
        // The count covers the first, unsettled report as well as the one that decided, so it is
        // 2. The empty last field says the recording was not parked.
        EXPECT_EQ(item.report, (AvailabilityReportState{h.world.wallNow(), 2, std::nullopt})) << c.name;
    }
}

TEST(ElectionLoop, ARecorderChosenAfterThreeFailedReportsIsStoredAndUploads) {
    auto sleeper = std::make_shared<ManualSleeper>();
    ElectionHarness h(sleeper, true);
    const auto id = h.world.recording(Sound::loud, Sound::loud, std::nullopt);
    // The upload routes must be served before resolve() is called, because an elected flight goes
    // straight on to upload and returns only when that is done.
    h.world.serveUploads();
    h.answerReports({LoopbackAnswer::withStatus(500), LoopbackAnswer::withStatus(500),
                     LoopbackAnswer::withStatus(500), electionAnswer("recorder")});

    EXPECT_EQ(h.loop.resolve(id), Resolution::elected);

    EXPECT_EQ(sleeper->requests(), (std::vector<double>{60, 60, 60}));
    // The log line is matched by its beginning and its end, so the text of the cause between the
    // brackets can vary without failing the test.
    EXPECT_EQ(h.world.log.countContaining("election: transient ("), 3);
    EXPECT_EQ(h.world.log.countContaining(") \u2014 will retry"), 3);
    const auto item = h.world.store->item(id);
    EXPECT_EQ(item.role, RecordingRole::elected);
    // Three failed reports and the successful one make 4 attempts. A failure therefore counts like
    // any other report, and being elected leaves the parked date empty.
    EXPECT_EQ(item.report, (AvailabilityReportState{h.world.wallNow(), 4, std::nullopt}));
    EXPECT_EQ(h.uploads(), std::vector<Uuid>{id});
    EXPECT_EQ(item.upload->phase, UploadPhase::uploaded);
    const auto body = testing::lastBodyOf(h.world.server, "POST", testing::kUploaderReportPath);
    EXPECT_EQ(body.at("meetingId"), testing::kUploaderMeetingId);
    EXPECT_EQ(body.at("deviceId"), "dev-1");
}

TEST(ElectionLoop, AnswersThatSettleTheFlightStoreTheirRoleOrParkIt) {
    struct Case {
        const char* name;
        LoopbackAnswer answer;
        Resolution resolution;
        std::optional<RecordingRole> role;
        bool parked;
        const char* logLine;
    };
    // Stand down is the one case that both stores a role and parks. The unknown role and the
    // refusal park without storing a role, so nothing in the store claims a decision. A null
    // logLine means that no log text is checked for that case.
    const Case cases[] = {
        {"observer", electionAnswer("observer"), Resolution::observer, RecordingRole::observer, false,
         nullptr},
        {"stand down", electionAnswer("stand-down"), Resolution::standDown, RecordingRole::standDown, true,
         nullptr},
        {"a role this build does not know", electionAnswer("co-pilot"), Resolution::parkedQuiet, std::nullopt,
         true, "election: unknown role 'co-pilot' \u2014 parking quiet"},
        {"a refusal", LoopbackAnswer::json(409, R"({"error":"meeting_closed"})"), Resolution::parkedQuiet,
         std::nullopt, true, "election: refused (meeting_closed) \u2014 parking quiet"},
    };
    for (const auto& c : cases) {
        ElectionHarness h(std::make_shared<ManualSleeper>());
        const auto id = h.world.recording(Sound::loud, Sound::loud, std::nullopt);
        // The block is put in place first so that the check for its absence below means something:
        // each of these four answers must lift it.
        h.world.store->setSendBlocked(SendBlock{h.world.wallNow(), SendBlock::Reason::repairRequired}, id);
        h.answerReports({c.answer});

        EXPECT_EQ(h.loop.resolve(id), c.resolution) << c.name;

        const auto item = h.world.store->item(id);
        EXPECT_EQ(item.role, c.role) << c.name;
        // Parking keeps the last report date it finds: none, as no undecided answer came first.
        const auto now = std::optional(h.world.wallNow());
        // For observer this comes to {now, 1, none}, and for the three parked cases to {none, 1,
        // now}.
        EXPECT_EQ(item.report,
                  (AvailabilityReportState{c.parked ? std::nullopt : now, 1, c.parked ? now : std::nullopt}))
            << c.name;
        EXPECT_EQ(item.sendBlocked, std::nullopt) << c.name;
        if (c.logLine) {
            EXPECT_EQ(h.world.log.count(c.logLine), 1) << c.name;
        }
        EXPECT_TRUE(h.uploads().empty()) << c.name;
    }
}

TEST(ElectionLoop, RecordingDisabledStoresTheBlockAndLeavesTheReportState) {
    ElectionHarness h(std::make_shared<ManualSleeper>());
    const auto id = h.world.recording(Sound::loud, Sound::loud, std::nullopt);
    // A state that no new report could produce by chance: two hours old with 5 attempts. Any write
    // by the flight would change the date or the count.
    const AvailabilityReportState earlier{h.world.wallNow() - std::chrono::hours(2), 5, std::nullopt};
    h.world.store->setReportState(earlier, id);
    // Moves the clock on after the recording was made, so the date in the block must be the time
    // of the answer and not an earlier one.
    h.world.wallSeconds += 60;
    h.answerReports({LoopbackAnswer::json(403, R"({"error":"recording_disabled"})")});

    EXPECT_EQ(h.loop.resolve(id), Resolution::suppressed);

    const auto item = h.world.store->item(id);
    EXPECT_EQ(item.sendBlocked, (SendBlock{h.world.wallNow(), SendBlock::Reason::recordingDisabled}));
    // A report was sent, yet neither its date nor its attempt is stored: the count stays at 5 and
    // the recording is not parked.
    EXPECT_EQ(item.report, earlier);
    EXPECT_EQ(item.role, std::nullopt);
}

TEST(ElectionLoop, AStoredRoleOrAnUnreportableRecordingSendsNoReport) {
    struct Case {
        const char* name;
        // A function and not a ready id, because the recording has to be created in the store of
        // the world that its case builds later.
        std::function<Uuid(testing::UploaderWorld&)> make;
        Resolution resolution;
        bool uploads;
    };
    // A stored role is final for resolve(): it is returned as it stands, and only the elected one
    // leads on to an upload. A recording that is not finalized, has been discarded or is not in
    // the store gives notReportable.
    const Case cases[] = {
        {"observer", [](auto& w) { return w.recording(Sound::loud, Sound::loud, RecordingRole::observer); },
         Resolution::observer, false},
        {"stood down",
         [](auto& w) { return w.recording(Sound::loud, Sound::loud, RecordingRole::standDown); },
         Resolution::standDown, false},
        {"elected", [](auto& w) { return w.recording(Sound::loud, Sound::loud, RecordingRole::elected); },
         Resolution::elected, true},
        {"not finalized",
         [](auto& w) { return w.store->begin(testing::kUploaderMeetingExternalId, std::nullopt).id; },
         Resolution::notReportable, false},
        {"discarded",
         [](auto& w) {
             const auto id = w.recording(Sound::loud, Sound::loud, std::nullopt);
             w.store->markDiscarded(id, w.wallNow());
             return id;
         },
         Resolution::notReportable, false},
        {"missing", [](auto&) { return Uuid::random(); }, Resolution::notReportable, false},
    };
    for (const auto& c : cases) {
        ElectionHarness h(std::make_shared<ManualSleeper>());
        const auto id = c.make(h.world);

        EXPECT_EQ(h.loop.resolve(id), c.resolution) << c.name;

        EXPECT_EQ(h.reports(), 0u) << c.name;
        EXPECT_EQ(h.uploads().size(), c.uploads ? 1u : 0u) << c.name;
    }
}

TEST(ElectionLoop, ARecordingWithoutMeetingIdIsParkedWithItsAttemptsKept) {
    ElectionHarness h(std::make_shared<ManualSleeper>());
    const auto id = h.world.recording(Sound::loud, Sound::loud, std::nullopt, false);
    // Three earlier attempts and a date an hour back, so the check can tell a kept state from a
    // fresh one.
    const AvailabilityReportState earlier{h.world.wallNow() - std::chrono::hours(1), 3, std::nullopt};
    h.world.store->setReportState(earlier, id);

    EXPECT_EQ(h.loop.resolve(id), Resolution::notReportable);

    // Only the parked date is added. The earlier date and the 3 attempts stay, and no request is
    // sent because there is no meeting to report for.
    EXPECT_EQ(h.world.store->item(id).report,
              (AvailabilityReportState{earlier.lastReportedAt, 3, h.world.wallNow()}));
    EXPECT_EQ(h.reports(), 0u);
}

TEST(ElectionLoop, OneFlightPerRecordingAndWithdrawStopsItAndItsTransfers) {
    // The gate holds the flight inside its wait until it is stopped, so the second call is certain
    // to overlap the first without relying on timing.
    auto gate = std::make_shared<testing::GateSleeper>();
    ElectionHarness h(gate);
    const auto id = h.world.recording(Sound::loud, Sound::loud, std::nullopt);
    h.answerReports({electionAnswer("pending"), electionAnswer("observer")});
    // With no flight to stop, withdraw() returns false and does not call the cancel closure.
    EXPECT_FALSE(h.loop.withdraw(id));
    EXPECT_TRUE(h.cancelled().empty());

    auto first = std::async(std::launch::async, [&] { return h.loop.resolve(id); });
    // Once the gate has a request, the first report has been answered and the flight is asleep.
    // Calling resolve() a second time before this point could make that call the first flight.
    ASSERT_TRUE(gate->waitForRequest(1));
    auto second = std::async(std::launch::async, [&] { return h.loop.resolve(id); });
    EXPECT_EQ(second.get(), Resolution::alreadyResolving);
    EXPECT_TRUE(h.loop.withdraw(id));

    EXPECT_EQ(first.get(), Resolution::cancelled);
    EXPECT_EQ(h.cancelled(), std::vector<Uuid>{id});
    EXPECT_EQ(h.reports(), 1u);
    // The attempt made before the withdrawal stays in the store.
    EXPECT_EQ(h.world.store->item(id).report->attempts, 1);
    // The ended flight has released its place, so the same recording can be resolved again. This
    // call takes the second scripted answer.
    EXPECT_EQ(h.loop.resolve(id), Resolution::observer);
}

TEST(ElectionLoop, AStopOfTheCallersTokenStopsItsFlight) {
    auto gate = std::make_shared<testing::GateSleeper>();
    ElectionHarness h(gate);
    const auto id = h.world.recording(Sound::loud, Sound::loud, std::nullopt);
    h.answerReports({electionAnswer("pending")});
    // Stops the flight from the caller's side, without withdraw(), to show that the loop listens
    // to both.
    std::stop_source caller;

    auto flight = std::async(std::launch::async, [&] { return h.loop.resolve(id, caller.get_token()); });
    ASSERT_TRUE(gate->waitForRequest(1));
    caller.request_stop();

    EXPECT_EQ(flight.get(), Resolution::cancelled);
    // False shows that the cancelled flight has been taken off the list of running ones.
    EXPECT_FALSE(h.loop.withdraw(id));
}

TEST(ElectionLoop, WithdrawDuringAPutCutsItAndLeavesTheUploadAsItWas) {
    ElectionHarness h(std::make_shared<ManualSleeper>(), true);
    // Larger than the socket buffers can hold, so the paused PUT is still sending when withdrawn.
    constexpr std::int64_t kChannelBytes = 32 << 20;
    const auto id = h.world.plainRecording(kChannelBytes);
    h.world.serveUploads();
    // The sink holds the PUT partway through the body until releasePaused(), which leaves a steady
    // moment in which to withdraw.
    h.world.server.sinkPuts("/put/me", testing::PutSink{200, 1 << 20, std::nullopt, std::nullopt});
    const auto key = AudioUploader::transferKey(id, RecordingChannel::me);

    auto flight = std::async(std::launch::async, [&] { return h.loop.resolve(id); });
    ASSERT_TRUE(h.world.server.waitForPaused(1));
    // A paused server does not prove that the client has registered its transfer. Waiting for the
    // key ensures that the withdrawal has a transfer to cancel.
    ASSERT_TRUE(testing::eventuallyTrue([&] { return h.world.foreground->inFlight().contains(key); }));
    EXPECT_TRUE(h.loop.withdraw(id));
    // Released only after the withdrawal. If the order were reversed, the PUT could run to its end
    // before it was cut.
    h.world.server.releasePaused();

    EXPECT_EQ(flight.get(), Resolution::cancelled);
    ASSERT_TRUE(h.world.server.waitForSunkPuts(1));
    const auto sunk = h.world.server.sunkPuts();
    EXPECT_FALSE(sunk[0].complete);
    EXPECT_LT(sunk[0].length, kChannelBytes);
    const auto state = h.world.uploadState(id);
    EXPECT_EQ(state.phase, UploadPhase::pending);
    // A withdrawal is not a failure: the attempt stays at 0, no error is stored and the phase is
    // still pending, so a later upload starts with a clean count.
    EXPECT_EQ(state.attempt, 0);
    EXPECT_EQ(state.lastError, std::nullopt);
    EXPECT_FALSE(state.me->isFinalized);
    EXPECT_EQ(h.world.server.requestCount("POST", testing::kUploaderFinalizePath), 0u);
    EXPECT_EQ(h.cancelled(), std::vector<Uuid>{id});
}

TEST(ElectionLoop, AReplayClearsRepairBlocksFirstButNotRecordingDisabledOnes) {
    ElectionHarness h(std::make_shared<ManualSleeper>());
    const auto repair = h.world.recording(Sound::loud, Sound::loud, std::nullopt);
    const auto disabled = h.world.recording(Sound::loud, Sound::loud, std::nullopt);
    h.world.store->setSendBlocked(SendBlock{h.world.wallNow(), SendBlock::Reason::repairRequired}, repair);
    h.world.store->setSendBlocked(SendBlock{h.world.wallNow(), SendBlock::Reason::recordingDisabled},
                                  disabled);
    // Holds, for each report, whether the repair and the disabled recording were still blocked
    // when it arrived.
    std::vector<std::pair<bool, bool>> blockedAtReport;
    h.world.server.respond("POST", testing::kUploaderReportPath, [&](const testing::RecordedRequest&) {
        blockedAtReport.emplace_back(h.world.store->item(repair).sendBlocked.has_value(),
                                     h.world.store->item(disabled).sendBlocked.has_value());
        return electionAnswer("observer");
    });

    // Both recordings are resolved, the blocked one with recordingDisabled included, so the result
    // is 2.
    EXPECT_EQ(h.loop.replayUnreported(), 2);

    ASSERT_EQ(blockedAtReport.size(), 2u);
    // Only the first sample shows what the replay did before reporting, since a settled answer
    // lifts the block of its own recording. At that point the repair block is gone and the other
    // is still there.
    EXPECT_EQ(blockedAtReport.front(), std::make_pair(false, true));
}

TEST(ElectionLoop, AReplayBindsAStrandedRecordingAndResolvesItInTheSameReplay) {
    ElectionHarness h(std::make_shared<ManualSleeper>());
    const auto stranded = h.world.recording(Sound::loud, Sound::loud, std::nullopt, false);
    const auto parked = h.world.recording(Sound::loud, Sound::loud, std::nullopt);
    // This parked recording and the uploaded one below must both be passed over, so one report is
    // all the replay may send.
    h.world.store->setReportState(AvailabilityReportState{std::nullopt, 8, h.world.wallNow()}, parked);
    const auto uploaded = h.world.recording(Sound::loud, Sound::loud, RecordingRole::elected);
    h.world.scheduleUpload(uploaded, UploadPhase::uploaded);
    h.answerReports({electionAnswer("observer")});

    EXPECT_EQ(h.loop.replayUnreported(), 1);

    EXPECT_EQ(h.world.log.count("rebind: bound=1 revoked=0 unbound=0"), 1);
    const auto item = h.world.store->item(stranded);
    // The binding has to come before the replay picks its recordings, otherwise the stranded one
    // would need a second replay to be reported.
    EXPECT_EQ(item.meetingId, testing::kUploaderMeetingId);
    EXPECT_EQ(item.authorizationId, testing::kUploaderAuthorizationId);
    EXPECT_EQ(item.role, RecordingRole::observer);
    EXPECT_EQ(h.reports(), 1u);
    EXPECT_TRUE(h.uploads().empty());
}

TEST(ElectionLoop, AReplayWhileAnotherRunsReturnsZeroAtOnce) {
    auto gate = std::make_shared<testing::GateSleeper>();
    ElectionHarness h(gate);
    const auto id = h.world.recording(Sound::loud, Sound::loud, std::nullopt);
    h.answerReports({electionAnswer("pending")});

    auto first = std::async(std::launch::async, [&] { return h.loop.replayUnreported(); });
    // The first replay is now held in its wait, so the next call is certain to find it running.
    ASSERT_TRUE(gate->waitForRequest(1));
    EXPECT_EQ(h.loop.replayUnreported(), 0);
    // The gate would hold the first replay for good, so its flight is withdrawn to let it return.
    EXPECT_TRUE(h.loop.withdraw(id));

    // The withdrawn flight still counts as one recording handled.
    EXPECT_EQ(first.get(), 1);
    EXPECT_EQ(h.reports(), 1u);
}

TEST(ElectionLoop, ARedriveIsDueOnceTheScheduledReuploadsTimeHasCome) {
    ElectionHarness h(std::make_shared<ManualSleeper>());
    const auto id = h.world.recording(Sound::loud, Sound::loud, RecordingRole::elected);
    h.world.scheduleUpload(id, UploadPhase::awaitingReupload, 1, h.world.wallNow() + std::chrono::seconds(1));

    // One second before its time the reupload is not due. At exactly its time it is, so the limit
    // is inclusive.
    EXPECT_FALSE(h.loop.hasDueRedrive(h.world.wallNow()));
    EXPECT_TRUE(h.loop.hasDueRedrive(h.world.wallNow() + std::chrono::seconds(1)));

    const auto unreported = h.world.recording(Sound::loud, Sound::loud, std::nullopt);
    // An unreported recording is due at once, whatever the reupload's time. Parking it below takes
    // that reason away, and the reupload is still a second off.
    EXPECT_TRUE(h.loop.hasDueRedrive(h.world.wallNow()));
    h.world.store->setReportState(AvailabilityReportState{std::nullopt, 8, h.world.wallNow()}, unreported);
    EXPECT_FALSE(h.loop.hasDueRedrive(h.world.wallNow()));
}

}  // namespace
}  // namespace ruzovired
