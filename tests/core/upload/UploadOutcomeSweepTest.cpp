// The outcome sweep end to end: the recordings poll over real HTTP to a loopback server, decoded as
// the application decodes it, and a real recording store.
#include "upload/UploadOutcomeSweep.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SweepTestKit.h"
#include "meetings/MeetingTimestamp.h"
#include "notifications/doubles/RecordingNotesReadyAnnouncer.h"

namespace ruzovired {

// Declared outside the unnamed namespace, in the namespace of UploadOutcomeSweep, so that
// GoogleTest finds it by argument-dependent lookup and prints outcomes by field.
void PrintTo(const UploadOutcomeSweep::Outcome& outcome, std::ostream* out) {
    *out << "(rearmed " << outcome.rearmed << ", exhausted " << outcome.exhausted << ", idle " << outcome.idle
         << ", pollFailed " << outcome.pollFailed << ")";
}

namespace {

using namespace std::chrono_literals;
using OutcomeCounts = UploadOutcomeSweep::Outcome;
using testing::LoopbackAnswer;

constexpr const char* kPollPath = "/api/ruzovired/recordings";

// Idle means that no request was sent; pollFailed means that one was sent and gave no usable
// answer. The two flags are not set together in these tests.
const OutcomeCounts kIdle{0, 0, true, false};
const OutcomeCounts kPollFailed{0, 0, false, true};

OutcomeCounts polled(std::int64_t rearmed, std::int64_t exhausted) {
    return {rearmed, exhausted, false, false};
}

// Recordings built from deliveredState share these two ids, so a single entry in an answer can
// concern several recordings at once.
const Uuid kSweptMeUpload = *Uuid::parse("11111111-2222-4333-8444-555555555555");
const Uuid kSweptThemUpload = *Uuid::parse("66666666-7777-4888-9999-AAAAAAAAAAAA");

// Both byte counts are equal, as after a complete transfer; the fifth value marks the channel
// finalized.
ChannelUpload deliveredChannel(const Uuid& uploadId, std::int64_t bytes) {
    return ChannelUpload{uploadId, "audio/" + uploadId.string(), bytes, bytes, true, std::nullopt};
}

// Both channels delivered and finalized, after two transient failures on the way.
UploadState deliveredState(std::optional<std::int64_t> healAttempts = std::nullopt) {
    // The attempt count and the old error are there to be watched: a sweep has to keep the first
    // and replace the second when it changes the state.
    return UploadState{.phase = UploadPhase::uploaded,
                       .me = deliveredChannel(kSweptMeUpload, 4096),
                       .them = deliveredChannel(kSweptThemUpload, 8192),
                       .attempt = 2,
                       .healAttempts = healAttempts,
                       .lastError = "PUT returned 500"};
}

// A channel record as a reset leaves it.
ChannelUpload resetChannel(const Uuid& uploadId, std::int64_t bytes) {
    // Compared with deliveredChannel, the upload id and the second byte count stay, the path is
    // dropped, the first count goes back to zero and the channel is open again.
    return ChannelUpload{uploadId, std::nullopt, 0, bytes, false, std::nullopt};
}

nlohmann::json pollEntry(const Uuid& uploadId, const std::string& channel) {
    return {{"uploadId", uploadId.string()}, {"channel", channel}};
}

// The time is taken as text, not as an instant, so that a case can send something that is no date.
nlohmann::json pollReuploadEntry(const Uuid& uploadId, const std::string& channel,
                                 const std::string& notBeforeAt) {
    auto element = pollEntry(uploadId, channel);
    element["notBeforeAt"] = notBeforeAt;
    return element;
}

nlohmann::json noteFor(const std::string& meetingId) {
    return {{"meetingId", meetingId}, {"readyAt", "2025-03-16T08:00:00Z"},
            {"decisions", 2},         {"followUps", 1},
            {"hasSummary", true},     {"url", "https://app/m/" + meetingId}};
}

std::string answerOf(const nlohmann::json& reuploads, const nlohmann::json& abandoned,
                     const nlohmann::json& notes = nlohmann::json::array()) {
    return nlohmann::json{{"reuploads", reuploads}, {"abandoned", abandoned}, {"notes", notes}}.dump();
}

// Throws on text that does not parse, so a mistyped expected time fails loudly instead of
// comparing as empty.
UploadOutcomeSweep::Instant sweepInstantAt(std::string_view text) {
    return MeetingTimestamp::parse(text).value();
}

class UploadOutcomeSweepTest : public testing::SweepFixture {
  protected:
    // Each call builds a new sweep, so whatever one run passes on to the next has to go through
    // the store.
    UploadOutcomeSweep sweep() {
        return UploadOutcomeSweep(store, UploadOutcomeSweep::recordingsPoll(api), clock(), announcer);
    }
    // Every poll from now on gets this answer.
    void answerPolls(const std::string& body, int status = 200) {
        // The body and the status are captured by value because the handler is called after this
        // method has returned.
        server.respond("GET", kPollPath, [body, status](const testing::RecordedRequest&) {
            return LoopbackAnswer::json(status, body);
        });
    }
    std::size_t polls() const { return server.requestCount("GET", kPollPath); }
    // The uploader delivered the recording again: every channel finalized, phase uploaded, the heal
    // count and the rest as the sweep left them.
    void redeliver(const Uuid& id) {
        // Starts from the stored state instead of a new deliveredState(), which would wipe the
        // heal count that the next round depends on.
        auto state = storedState(id);
        state.phase = UploadPhase::uploaded;
        state.me = deliveredChannel(kSweptMeUpload, 4096);
        state.them = deliveredChannel(kSweptThemUpload, 8192);
        store->setUploadState(state, id);
    }
    // Moves the wall clock to this long after the recording finished.
    void setClockAfterFinish(const Uuid& id, UploadOutcomeSweep::Instant::duration elapsed) {
        // Moves the clock and not the recording's time. value() throws for a recording that was
        // never finalized.
        wallNow = store->item(id).finalizedAt.value() + elapsed;
    }
    std::vector<std::string> outcomeLines() const { return log.messagesIn("upload.outcome"); }

    std::shared_ptr<RecordingNotesReadyAnnouncer> announcer =
        std::make_shared<RecordingNotesReadyAnnouncer>();
};

// ---- When the server is not asked ----

class UploadOutcomeSweepIdleTest;

// arrange is a plain function pointer, so the lambdas in the table cannot capture anything and
// reach the store only through the test they are given. That is why the class is declared before
// this struct.
struct IdleCase {
    const char* name;
    // Fills the store with recordings no answer can concern at the clock it sets.
    void (*arrange)(UploadOutcomeSweepIdleTest& test);
};

// The helpers are public because the lambdas in the table call them from outside the class; the
// ones inherited from the fixture are protected.
class UploadOutcomeSweepIdleTest : public UploadOutcomeSweepTest,
                                   public ::testing::WithParamInterface<IdleCase> {
  public:
    // Delivered, transcribed, bound to a server meeting, notes not yet announced.
    Uuid transcribed() {
        const auto id = finishedRecording("m1", deliveredState(), "srv-1");
        store->writeDeliveredTranscript(id, testing::bytesOf("what was said"));
        return id;
    }
    // Gives the table's lambdas access to the protected clock helper.
    void finishedAgo(const Uuid& id, UploadOutcomeSweep::Instant::duration elapsed) {
        setClockAfterFinish(id, elapsed);
    }
    // Recordings that are not delivered, or still being captured.
    void undelivered() {
        // Both recordings are finished and bound to a meeting, so only their phase can keep them
        // out of the poll. The third one below is begun and never finalized.
        finishedRecording("m2", UploadState{.phase = UploadPhase::pending}, "srv-2");
        finishedRecording("m3", UploadState{.phase = UploadPhase::terminal}, "srv-3");
        const auto capturing = store->begin("m4", std::nullopt).id;
        store->appendChannel(RecordingChannel::me, capturing, testing::bytesOf("audio"));
    }
    void announced(const Uuid& id) { store->markNotesAnnounced(id, wallNow.load(), std::nullopt); }
};

// The 48-hour window for transcribed recordings has an open end: exactly 48 hours is already
// outside. Inside it, at 1 hour, a recording still gives no reason to ask once its notes were
// announced.
const IdleCase kIdleCases[] = {
    {"AnEmptyStore", [](UploadOutcomeSweepIdleTest&) {}},
    {"TranscribedRecordingsFinishedOver48HoursAgo",
     [](UploadOutcomeSweepIdleTest& test) {
         test.transcribed();
         test.finishedAgo(test.transcribed(), 49h);
     }},
    {"ATranscribedRecordingFinishedExactly48HoursAgo",
     [](UploadOutcomeSweepIdleTest& test) { test.finishedAgo(test.transcribed(), 48h); }},
    {"ATranscribedRecordingWhoseNotesWereAnnounced",
     [](UploadOutcomeSweepIdleTest& test) {
         const auto id = test.transcribed();
         test.finishedAgo(id, 1h);
         test.announced(id);
     }},
    {"RecordingsNotDeliveredOrNotFinished", [](UploadOutcomeSweepIdleTest& test) { test.undelivered(); }},
};

TEST_P(UploadOutcomeSweepIdleTest, NothingToAskMeansNoPollAndNoAnnouncement) {
    // A valid answer is ready although none should be fetched, so an unwanted poll shows up as a
    // request and an announcement, not as a failed poll.
    answerPolls(answerOf(nlohmann::json::array(), nlohmann::json::array()));
    GetParam().arrange(*this);

    EXPECT_EQ(sweep().run(), kIdle);

    EXPECT_EQ(polls(), 0U);
    EXPECT_TRUE(announcer->calls().empty());
    EXPECT_TRUE(outcomeLines().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, UploadOutcomeSweepIdleTest, ::testing::ValuesIn(kIdleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Notes ----

TEST_F(UploadOutcomeSweepTest, NotesOfARecordingFinished47HoursAgoAreAskedForAndHandedToTheAnnouncer) {
    const auto id = finishedRecording("m1", deliveredState(), "srv-1");
    store->writeDeliveredTranscript(id, testing::bytesOf("what was said"));
    // The text of the file is compared again after the run: passing notes on must not write to the
    // recording.
    const auto meta = metaOf(id);
    // One hour inside the window. The recording already has its transcript, so waiting for the
    // notes is the only reason left to ask.
    setClockAfterFinish(id, 47h);
    answerPolls(answerOf(nlohmann::json::array(), nlohmann::json::array(),
                         nlohmann::json::array({noteFor("srv-1"), noteFor("srv-2")})));

    EXPECT_EQ(sweep().run(), polled(0, 0));

    ASSERT_EQ(polls(), 1U);
    const auto request = server.requests().front();
    EXPECT_EQ(request.target, kPollPath);
    EXPECT_TRUE(request.body.empty());
    const auto calls = announcer->calls();
    ASSERT_EQ(calls.size(), 1U);
    // Both notes are passed on, in the order of the answer, even though no recording here belongs
    // to srv-2; the sweep does not filter them.
    ASSERT_EQ(calls[0].notes.size(), 2U);
    EXPECT_EQ(calls[0].notes[0].meetingId, "srv-1");
    EXPECT_EQ(calls[0].notes[0].url, "https://app/m/srv-1");
    EXPECT_EQ(calls[0].notes[1].meetingId, "srv-2");
    // The announcer receives the instant of the sweep's own clock.
    EXPECT_EQ(calls[0].now, wallNow.load());
    EXPECT_EQ(metaOf(id), meta);
    EXPECT_TRUE(outcomeLines().empty());
}

// sinceCreation is how far the clock stands after createdAt; polls says whether that is still
// inside the window.
struct CreatedAtCase {
    const char* name;
    std::chrono::hours sinceCreation;
    bool polls;
};

const CreatedAtCase kCreatedAtCases[] = {
    {"CreatedWithinTheWindow", 47h, true},
    {"CreatedAtTheWindowsEnd", 48h, false},
};

class UploadOutcomeSweepCreatedAtTest : public UploadOutcomeSweepTest,
                                        public ::testing::WithParamInterface<CreatedAtCase> {};

TEST_P(UploadOutcomeSweepCreatedAtTest, ARecordingWithoutAFinishTimeIsTimedFromItsCreation) {
    const auto id = finishedRecording("m1", deliveredState(), "srv-1");
    store->writeDeliveredTranscript(id, testing::bytesOf("what was said"));
    const auto metaFile = disk.file(id, "meta.json");
    auto meta = nlohmann::json::parse(testing::readText(metaFile));
    // The finish time is taken out of the file by hand, since the fixture's recordings are
    // finalized and would have one.
    meta.erase("finalizedAt");
    testing::writeText(metaFile, meta.dump());
    const auto item = store->item(id);
    // Makes sure the store reads the edited file; if it still returned the old finish time, the
    // cases would not be timed from the creation.
    ASSERT_FALSE(item.finalizedAt);
    // The end is the same as for a finish time: 47 hours after creation polls, 48 hours does not.
    wallNow = item.createdAt + GetParam().sinceCreation;
    // Only the reuploads list is sent. An answer without abandoned or notes is still accepted.
    answerPolls(R"({"reuploads":[]})");

    EXPECT_EQ(sweep().run(), GetParam().polls ? polled(0, 0) : kIdle);
    EXPECT_EQ(polls(), GetParam().polls ? 1U : 0U);
}

INSTANTIATE_TEST_SUITE_P(Cases, UploadOutcomeSweepCreatedAtTest, ::testing::ValuesIn(kCreatedAtCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UploadOutcomeSweepTest, AnAnswerWithoutNotesStillReachesTheAnnouncer) {
    finishedRecording("m1", deliveredState(), "srv-1");
    answerPolls(R"({"reuploads":[]})");

    EXPECT_EQ(sweep().run(), polled(0, 0));

    const auto calls = announcer->calls();
    // The announcer is called once with an empty list; it is left out only when there was no poll
    // or the poll failed.
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_TRUE(calls[0].notes.empty());
}

TEST_F(UploadOutcomeSweepTest, WithoutAnAnnouncerTheAnswerIsStillApplied) {
    const auto id = finishedRecording("m1", deliveredState(), "srv-1");
    answerPolls(answerOf(nlohmann::json::array({pollEntry(kSweptMeUpload, "me")}), nlohmann::json::array(),
                         nlohmann::json::array({noteFor("srv-1")})));

    // The announcer argument is left off. The answer does contain a note, so this also covers a
    // note that nobody is there to receive.
    const UploadOutcomeSweep withoutAnnouncer(store, UploadOutcomeSweep::recordingsPoll(api), clock());
    EXPECT_EQ(withoutAnnouncer.run(), polled(1, 0));
    EXPECT_EQ(storedState(id).phase, UploadPhase::awaitingReupload);
}

// ---- Abandoned uploads: the heal budget ----

TEST_F(UploadOutcomeSweepTest, EachAbandonmentHealsLaterUntilTheFourthGivesUp) {
    const auto id = finishedRecording("m1", deliveredState(), "srv-1");
    // The same answer serves the four rounds, because a reset keeps the upload id and the entry
    // therefore matches again after each redelivery.
    answerPolls(answerOf(nlohmann::json::array(), nlohmann::json::array({pollEntry(kSweptMeUpload, "me")})));

    struct Heal {
        std::optional<std::int64_t> healAttempts;
        UploadPhase phase;
        std::optional<UploadOutcomeSweep::Instant::duration> wait;
        const char* lastError;
        OutcomeCounts outcome;
    };
    // The first heal may start at once, the second waits 1 hour and the third 6 hours. The fourth
    // abandonment ends in terminal: the count stays at 3 while the message names 4, and the
    // outcome moves from rearmed to exhausted.
    const std::vector<Heal> heals{
        {1, UploadPhase::awaitingReupload, std::nullopt,
         "server abandoned the staged upload; re-pushing from this computer", polled(1, 0)},
        {2, UploadPhase::awaitingReupload, 3600s,
         "server abandoned the staged upload; re-pushing from this computer", polled(1, 0)},
        {3, UploadPhase::awaitingReupload, 21600s,
         "server abandoned the staged upload; re-pushing from this computer", polled(1, 0)},
        {3, UploadPhase::terminal, std::nullopt, "server abandoned this upload 4 times; giving up",
         polled(0, 1)},
    };
    for (std::size_t round = 0; round < heals.size(); ++round) {
        SCOPED_TRACE("abandonment " + std::to_string(round + 1));
        const auto& heal = heals[round];
        // The first round starts from a delivered recording. Later rounds have to deliver it
        // again, because the previous heal left it in awaitingReupload and only a delivered
        // recording is swept.
        if (round > 0) {
            redeliver(id);
        }
        // A day is longer than the longest wait of 6 hours, so the previous notBefore has passed,
        // and a new time computed from an old clock would not match.
        wallNow = wallNow.load() + 24h;

        EXPECT_EQ(sweep().run(), heal.outcome);

        const auto state = storedState(id);
        EXPECT_EQ(state.phase, heal.phase);
        EXPECT_EQ(state.healAttempts, heal.healAttempts);
        EXPECT_EQ(state.notBefore, heal.wait ? std::optional(wallNow.load() + *heal.wait) : std::nullopt);
        EXPECT_EQ(state.lastError, heal.lastError);
        // Heals have their own budget and leave the count of transient failures alone.
        EXPECT_EQ(state.attempt, 2);
        // Only the channel named in the answer is reset, in the terminal round as well; the other
        // one stays delivered.
        EXPECT_EQ(state.me, resetChannel(kSweptMeUpload, 4096));
        EXPECT_EQ(state.them, deliveredChannel(kSweptThemUpload, 8192));
    }
    EXPECT_EQ(polls(), 4U);
    const auto lines = outcomeLines();
    const auto rearmedLine =
        "outcome sweep: " + id.string() + " re-armed — server abandoned its staged upload";
    // The three heals write the same line whatever their wait; the round that gives up writes a
    // different one.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), rearmedLine), 3);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "outcome sweep: re-armed 1, exhausted 0"), 3);
    EXPECT_EQ(lines.back(), "outcome sweep: re-armed 0, exhausted 1");
    // The line about the recording comes before the summary of the sweep.
    EXPECT_EQ(lines[lines.size() - 2], "outcome sweep: " + id.string() + " heal budget spent — terminal");
}

TEST_F(UploadOutcomeSweepTest, ALaterServerNotBeforeOfTheOtherChannelWinsOverTheHealWait) {
    // With one heal behind it, this abandonment is the second and would wait 1 hour, until 09:00.
    // The server asks for 18:00 on the other channel, and the later of the two is stored.
    const auto id = finishedRecording("m1", deliveredState(1), "srv-1");
    wallNow = sweepInstantAt("2025-03-20T08:00:00Z");
    answerPolls(
        answerOf(nlohmann::json::array({pollReuploadEntry(kSweptThemUpload, "them", "2025-03-20T18:00:00Z")}),
                 nlohmann::json::array({pollEntry(kSweptMeUpload, "me")})));

    EXPECT_EQ(sweep().run(), polled(1, 0));

    const auto state = storedState(id);
    EXPECT_EQ(state.phase, UploadPhase::awaitingReupload);
    // Two channels are reset, but the recording is charged one heal.
    EXPECT_EQ(state.healAttempts, 2);
    EXPECT_EQ(state.notBefore, sweepInstantAt("2025-03-20T18:00:00Z"));
    EXPECT_EQ(state.me, resetChannel(kSweptMeUpload, 4096));
    EXPECT_EQ(state.them, resetChannel(kSweptThemUpload, 8192));
    // When one recording is both abandoned and parked, the log gives the abandonment as the
    // reason.
    EXPECT_EQ(outcomeLines().front(),
              "outcome sweep: " + id.string() + " re-armed — server abandoned its staged upload");
}

// ---- Re-uploads ----

struct ReuploadCase {
    const char* name;
    nlohmann::json reuploads;
    // The time expected in the stored state; empty means that the recording may be sent again at
    // once.
    std::optional<UploadOutcomeSweep::Instant> notBefore;
};

// The later time wins in either order, so neither the first nor the last entry decides by
// position. Fractions of a second are accepted, and a text that is no date counts as no time,
// without spoiling the reset. The table uses the ids defined above, which are initialised first
// because they stand earlier in the same file.
const ReuploadCase kReuploadCases[] = {
    {"BothChannelsWithTheLaterTimeWinning",
     nlohmann::json::array({pollReuploadEntry(kSweptMeUpload, "me", "2025-03-20T10:00:00Z"),
                            pollReuploadEntry(kSweptThemUpload, "them", "2025-03-20T11:00:00.000Z")}),
     sweepInstantAt("2025-03-20T11:00:00Z")},
    {"TheLaterTimeFirst",
     nlohmann::json::array({pollReuploadEntry(kSweptMeUpload, "me", "2025-03-20T11:00:00Z"),
                            pollReuploadEntry(kSweptThemUpload, "them", "2025-03-20T10:00:00Z")}),
     sweepInstantAt("2025-03-20T11:00:00Z")},
    {"WithoutATime",
     nlohmann::json::array({pollEntry(kSweptMeUpload, "me"), pollEntry(kSweptThemUpload, "them")}),
     std::nullopt},
    {"WithATimeThatIsNoDate",
     nlohmann::json::array(
         {pollReuploadEntry(kSweptMeUpload, "me", "soon"), pollEntry(kSweptThemUpload, "them")}),
     std::nullopt},
};

class UploadOutcomeSweepReuploadTest : public UploadOutcomeSweepTest,
                                       public ::testing::WithParamInterface<ReuploadCase> {};

TEST_P(UploadOutcomeSweepReuploadTest, ChannelsTheServerParkedAreResetAndWaitForItsTime) {
    // Two heals are already used, and the expected state below still says 2: being parked by the
    // server costs nothing from the heal budget, unlike being abandoned.
    const auto id = finishedRecording("m1", deliveredState(2), "srv-1");
    answerPolls(answerOf(GetParam().reuploads, nlohmann::json::array()));

    EXPECT_EQ(sweep().run(), polled(1, 0));

    // The whole state is compared, so a field that the sweep changed by mistake would show here.
    // Both entries together count as one re-armed recording.
    EXPECT_EQ(storedState(id),
              (UploadState{.phase = UploadPhase::awaitingReupload,
                           .me = resetChannel(kSweptMeUpload, 4096),
                           .them = resetChannel(kSweptThemUpload, 8192),
                           .attempt = 2,
                           .healAttempts = 2,
                           .lastError = "server parked the upload mid-ladder; it is waiting for a re-push",
                           .notBefore = GetParam().notBefore}));
    EXPECT_EQ(outcomeLines(), (std::vector<std::string>{
                                  "outcome sweep: " + id.string() + " re-armed — server parked it mid-ladder",
                                  "outcome sweep: re-armed 1, exhausted 0"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, UploadOutcomeSweepReuploadTest, ::testing::ValuesIn(kReuploadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Entries that change nothing ----

struct UnmatchedCase {
    const char* name;
    nlohmann::json reuploads;
    nlohmann::json abandoned;
};

// An entry applies only when both the upload id and the channel match, and the channel is compared
// with its letter case. In the last case the second entry would match, but the first one for that
// id has already decided.
const UnmatchedCase kUnmatchedCases[] = {
    {"AnAbandonedEntryNamingTheOtherChannel", nlohmann::json::array(),
     nlohmann::json::array({pollEntry(kSweptMeUpload, "them")})},
    {"AReuploadWhoseChannelDiffersInLetterCase", nlohmann::json::array({pollEntry(kSweptThemUpload, "Them")}),
     nlohmann::json::array()},
    {"AnUnknownUploadId",
     nlohmann::json::array({pollEntry(*Uuid::parse("0F8E2C6A-1B3D-4E5F-8A9B-0C1D2E3F4A5B"), "me")}),
     nlohmann::json::array()},
    {"TheFirstOfTwoAbandonedEntriesForOneIdDecides", nlohmann::json::array(),
     nlohmann::json::array({pollEntry(kSweptMeUpload, "them"), pollEntry(kSweptMeUpload, "me")})},
};

class UploadOutcomeSweepUnmatchedTest : public UploadOutcomeSweepTest,
                                        public ::testing::WithParamInterface<UnmatchedCase> {};

TEST_P(UploadOutcomeSweepUnmatchedTest, TheRecordingIsLeftAsItWas) {
    const auto id = finishedRecording("m1", deliveredState(), "srv-1");
    // Comparing the file's text catches a rewrite that leaves the phase the same but alters
    // another field.
    const auto meta = metaOf(id);
    answerPolls(answerOf(GetParam().reuploads, GetParam().abandoned));

    EXPECT_EQ(sweep().run(), polled(0, 0));

    EXPECT_EQ(metaOf(id), meta);
    EXPECT_TRUE(outcomeLines().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, UploadOutcomeSweepUnmatchedTest, ::testing::ValuesIn(kUnmatchedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UploadOutcomeSweepTest, AChannelNotYetFinalizedIsLeftAlone) {
    auto state = deliveredState();
    // The channel is settled because it was skipped as silent, so the recording still counts as
    // delivered although this channel was never finalized.
    state.them->isFinalized = false;
    state.them->skippedSilent = true;
    const auto id = finishedRecording("m1", state, "srv-1");
    answerPolls(answerOf(
        nlohmann::json::array({pollEntry(kSweptMeUpload, "me"), pollEntry(kSweptThemUpload, "them")}),
        nlohmann::json::array()));

    EXPECT_EQ(sweep().run(), polled(1, 0));

    // The answer names both channels, but only the finalized one is reset; the silent one must not
    // be queued for sending.
    EXPECT_EQ(storedState(id).me, resetChannel(kSweptMeUpload, 4096));
    EXPECT_EQ(storedState(id).them, state.them);
}

TEST_F(UploadOutcomeSweepTest, ATranscribedRecordingIsNotReArmed) {
    const auto id = finishedRecording("m1", deliveredState(), "srv-1");
    store->writeDeliveredTranscript(id, testing::bytesOf("what was said"));
    // One hour is inside the window, so the poll does take place for the sake of the notes, and
    // its entry matches the recording. The transcript is what keeps the entry from being applied.
    setClockAfterFinish(id, 1h);
    const auto meta = metaOf(id);
    answerPolls(answerOf(nlohmann::json::array({pollEntry(kSweptMeUpload, "me")}), nlohmann::json::array()));

    EXPECT_EQ(sweep().run(), polled(0, 0));
    EXPECT_EQ(metaOf(id), meta);
}

// ---- Failures ----

struct PollFailureCase {
    const char* name;
    int status;
    std::string body;
};

// Two refusals by status and two answers with status 200 that cannot be used. The reuploads list
// is the part that must be present; abandoned and notes may be missing, as other tests show.
const PollFailureCase kPollFailureCases[] = {
    {"AServerError", 500, R"({"error":"boom"})"},
    {"ARefusal", 409, R"({"error":"conflict"})"},
    {"AnAnswerWithoutReuploads", 200, R"({"abandoned":[]})"},
    {"AnAnswerThatIsNotJSON", 200, "<html>"},
};

class UploadOutcomeSweepPollFailureTest : public UploadOutcomeSweepTest,
                                          public ::testing::WithParamInterface<PollFailureCase> {};

TEST_P(UploadOutcomeSweepPollFailureTest, AFailedPollChangesNothingAndAnnouncesNothing) {
    const auto id = finishedRecording("m1", deliveredState(), "srv-1");
    const auto meta = metaOf(id);
    answerPolls(GetParam().body, GetParam().status);

    EXPECT_EQ(sweep().run(), kPollFailed);

    // Exactly one request, also for the server error: the fixture's client does not retry, and the
    // sweep does not either.
    EXPECT_EQ(polls(), 1U);
    EXPECT_EQ(metaOf(id), meta);
    // Unlike an answer without notes, a failed poll does not reach the announcer at all.
    EXPECT_TRUE(announcer->calls().empty());
    const auto lines = outcomeLines();
    // The failure is the only line; no summary with zero counts follows it.
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_TRUE(lines[0].starts_with("outcome sweep: poll failed — ")) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Cases, UploadOutcomeSweepPollFailureTest, ::testing::ValuesIn(kPollFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UploadOutcomeSweepTest, ARecordingWhoseFolderIsReadOnlyIsNeitherCountedNorLoggedAsChanged) {
    // Root ignores permission bits, so under root the folders made read-only below would still
    // take the writes and nothing would fail.
    if (testing::reranUnprivileged()) {
        return;
    }
    // The three recordings share one upload id. The first would be re-armed, the second has used
    // its three heals and would become terminal, and the third can be written.
    const auto rearmable = finishedRecording("m1", deliveredState(), "srv-1");
    const auto exhaustible = finishedRecording("m2", deliveredState(3), "srv-2");
    const auto writable = finishedRecording("m3", deliveredState(), "srv-3");
    const std::vector<std::string> before{metaOf(rearmable), metaOf(exhaustible)};
    for (const auto& id : {rearmable, exhaustible}) {
        // Mode 0500 still allows the sweep to list and read the folder but not to create or
        // replace a file in it, so the failure comes at the write and not earlier.
        ASSERT_EQ(::chmod(disk.folder(id).c_str(), 0500), 0);
    }
    answerPolls(answerOf(nlohmann::json::array(), nlohmann::json::array({pollEntry(kSweptMeUpload, "me")})));

    // The outcome is kept and checked only after the modes are restored, so a failing check cannot
    // leave folders behind that the clean-up is unable to empty.
    const auto outcome = sweep().run();

    for (const auto& id : {rearmable, exhaustible}) {
        ::chmod(disk.folder(id).c_str(), 0700);
    }
    // A recording is counted after its state was written: the first is missing from rearmed and
    // the second from exhausted, while the sweep goes on to the third.
    EXPECT_EQ(outcome, polled(1, 0));
    EXPECT_EQ((std::vector<std::string>{metaOf(rearmable), metaOf(exhaustible)}), before);
    EXPECT_EQ(storedState(writable).phase, UploadPhase::awaitingReupload);
    const auto lines = outcomeLines();
    for (const auto& id : {rearmable, exhaustible}) {
        // The reason after the dash comes from the failed write and is not compared, only the
        // beginning of the line.
        const auto failed = "outcome sweep: " + id.string() + " state write failed — ";
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.starts_with(failed); }),
                  1)
            << id.string();
        // Beyond the failure there must be no line about this recording, or the log would claim a
        // re-arm or a spent budget that was never stored.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) {
                                    return line.starts_with("outcome sweep: " + id.string()) &&
                                           !line.starts_with(failed);
                                }),
                  0)
            << id.string();
    }
    EXPECT_EQ(lines.back(), "outcome sweep: re-armed 1, exhausted 0");
}

}  // namespace
}  // namespace ruzovired
