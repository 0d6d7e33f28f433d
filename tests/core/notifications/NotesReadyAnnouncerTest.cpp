/*
 * Covers the path from a poll's list of finished notes to a notice and a stamp on the recordings
 * concerned. The announcer matches notes to uploaded recordings by server meeting id, asks a
 * closure to place the notice, and stamps the recordings so that later polls skip them. A gate can
 * end the work before or during placement, and the placement result decides whether the stamp is
 * written. The remaining tests check the wording, the rounding of minutes and the web address
 * opened for a notice.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "common/TempDir.h"
#include "notifications/notes/NotesReadyAnnouncer.h"
#include "notifications/notes/NotesReadyCopy.h"
#include "notifications/notes/NotesReadyGate.h"
#include "storage/RecordingStore.h"
#include "storage/doubles/InMemoryRecordingKeyStore.h"
#include "support/StrictJson.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;

const auto kNotesNow = *strictjson::parseDate("2026-03-04T12:00:00Z");

// The defaults describe notes that hold a summary and nothing else; passing false for it leaves
// notes with no content at all.
PollSnapshot::NotesReady readyNote(std::string meetingId, bool summary = true, std::int64_t decisions = 0,
                                   std::int64_t followUps = 0) {
    return {.meetingId = std::move(meetingId),
            .readyAt = kNotesNow,
            .decisions = decisions,
            .followUps = followUps,
            .hasSummary = summary,
            .url = "/meetings/notes"};
}

// A real store in a temporary folder, an announcer over it, and what its closures were asked.
class NotesReadyAnnouncerTest : public ::testing::Test {
  protected:
    // A finalized recording of the server meeting, uploaded unless told otherwise; each one newer.
    Uuid recording(const std::string& meetingId, std::optional<std::string> title, std::int64_t seconds,
                   UploadPhase phase = UploadPhase::uploaded) {
        // The external id gets a prefix so that it differs from the server id bound below. A match
        // on the wrong one would then find nothing.
        const auto id = store_->begin("ext-" + meetingId, std::move(title)).id;
        const std::vector<std::uint8_t> audio{1, 2, 3};
        store_->appendChannel(RecordingChannel::me, id, audio);
        store_->finalize(id, seconds);
        store_->bindAuthorization(id, "auth-" + meetingId, meetingId, std::nullopt);
        store_->setUploadState(UploadState{.phase = phase}, id);
        // Moves the store's clock on so that the next recording gets a later time; with equal
        // times there would be no newer one to take the title from.
        clock_ += 10s;
        return id;
    }
    // The closures read the fixture when they are called, so a test can change placement_ or the
    // gate between two polls of the same announcer.
    NotesReadyAnnouncer announcer() {
        return NotesReadyAnnouncer(
            store_,
            [this](const NotesReadyNotification& notice) {
                placed_.push_back(notice);
                // Closes the gate after the first check has passed but before the placement
                // returns, a moment a test could not otherwise hit without threads.
                if (closeGateWhilePlacing_) {
                    gate_.close();
                }
                return placement_;
            },
            [this] { return gate_.isOpen(); }, [this](const std::string& id) { withdrawn_.push_back(id); });
    }
    std::optional<RecordingStore::Instant> stampOf(const Uuid& id) {
        return store_->item(id).notesAnnouncedAt;
    }

    testing::TempDir temp_;
    // Starts a day before the notes are ready, so the recordings made in a test are older than the
    // poll. Declared above store_, whose clock reads it.
    RecordingStore::Instant clock_ = kNotesNow - 24h;
    std::shared_ptr<RecordingStore> store_ = std::make_shared<RecordingStore>(
        temp_ / "recordings", std::make_shared<InMemoryRecordingKeyStore>(), [this] { return clock_; });
    NotesReadyGate gate_;
    bool closeGateWhilePlacing_ = false;
    NotesReadyPlacement placement_ = NotesReadyPlacement::placed;
    std::vector<NotesReadyNotification> placed_;
    std::vector<std::string> withdrawn_;
};

TEST_F(NotesReadyAnnouncerTest, TwoRecordingsOfOneMeetingGiveOneNoticeFromTheNewerAndBothAreStampedAlike) {
    const auto older = recording("A", "Old title", 600);
    const auto newer = recording("A", "Weekly sync", 1800);

    EXPECT_EQ(announcer().announce({readyNote("A", false, 2, 1)}, kNotesNow), 1);

    ASSERT_EQ(placed_.size(), 1u);
    // The title and length come from the newer recording: 1800 seconds are 30 minutes. The note
    // has no summary, so the body lists just its 2 decisions and 1 follow-up.
    EXPECT_EQ(placed_[0], (NotesReadyNotification{
                              .meetingId = "A",
                              .title = "Notes ready",
                              .body = "Weekly sync \u00B7 30 min. 2 decisions and 1 follow-up are in Orvik.",
                              .url = "/meetings/notes"}));
    // The older recording is stamped as well; left bare, it would still be due and the meeting
    // could be announced again.
    for (const auto& id : {older, newer}) {
        EXPECT_EQ(stampOf(id), kNotesNow);
        EXPECT_EQ(store_->item(id).notesFollowUps, 1);
    }
}

TEST_F(NotesReadyAnnouncerTest, AMeetingIsAnnouncedOnceAndRepeatedNotesInOneCallAreSkipped) {
    recording("A", "Sync", 600);
    auto subject = announcer();
    // The repeated note within one call and the later poll are separate cases: each must find the
    // meeting already dealt with.
    EXPECT_EQ(subject.announce({readyNote("A"), readyNote("A")}, kNotesNow), 1);
    EXPECT_EQ(subject.announce({readyNote("A")}, kNotesNow), 0);
    EXPECT_EQ(placed_.size(), 1u);
}

TEST_F(NotesReadyAnnouncerTest, RecordingsNotYetDueAreLeftAlone) {
    // The two recordings are left out for different reasons: this one matches the note but is
    // still uploading, the other is uploaded but its meeting is not in the list.
    const auto uploading = recording("A", "Sync", 600, UploadPhase::uploading);
    const auto otherMeeting = recording("B", "Sync", 600);
    EXPECT_EQ(announcer().announce({readyNote("A")}, kNotesNow), 0);
    EXPECT_TRUE(placed_.empty());
    EXPECT_FALSE(stampOf(uploading));
    EXPECT_FALSE(stampOf(otherMeeting));
}

TEST_F(NotesReadyAnnouncerTest, NotesWithoutContentStampSilently) {
    const auto id = recording("A", "Sync", 600);
    // No summary, decisions or follow-ups means there is nothing to tell the user. The count stays
    // 0, yet the recording is stamped so that it does not come up again at each poll.
    EXPECT_EQ(announcer().announce({readyNote("A", false)}, kNotesNow), 0);
    EXPECT_TRUE(placed_.empty());
    EXPECT_EQ(stampOf(id), kNotesNow);
    EXPECT_EQ(store_->item(id).notesFollowUps, 0);
}

TEST_F(NotesReadyAnnouncerTest, AClosedGateEndsTheCallBeforeAnything) {
    const auto id = recording("A", "Sync", 600);
    gate_.close();
    EXPECT_EQ(announcer().announce({readyNote("A")}, kNotesNow), 0);
    EXPECT_TRUE(placed_.empty());
    // Without a stamp the recording stays due, so a later poll with an open gate can still
    // announce it.
    EXPECT_FALSE(stampOf(id));
}

TEST_F(NotesReadyAnnouncerTest, AGateClosingWhilePlacingWithdrawsTheNoticeAndStampsNothing) {
    recording("A", "Sync", 600);
    const auto b = recording("B", "Sync", 600);
    auto subject = announcer();
    // A first note goes through normally, which shows that the later zero comes from the gate and
    // not from the setup.
    EXPECT_EQ(subject.announce({readyNote("A")}, kNotesNow), 1);
    closeGateWhilePlacing_ = true;

    EXPECT_EQ(subject.announce({readyNote("B")}, kNotesNow), 0);

    // The notice had already been placed when the gate closed, so it is taken back by its
    // identifier and not counted.
    EXPECT_EQ(withdrawn_, std::vector<std::string>{"orvik.notesReady.B"});
    EXPECT_FALSE(stampOf(b));
}

TEST_F(NotesReadyAnnouncerTest, AnEmptyListReturnsWithoutTouchingTheStore) {
    // The null store and empty closures would fail if used, so returning 0 shows that the empty
    // list is handled first.
    NotesReadyAnnouncer subject(nullptr, {}, {}, {});
    EXPECT_EQ(subject.announce({}, kNotesNow), 0);
}

TEST_F(NotesReadyAnnouncerTest, AFailedNoticeCountsNothingStampsNothingAndTheNextPollAnnouncesIt) {
    const auto a = recording("A", "Sync", 600);
    const auto b = recording("B", "Sync", 600);
    auto subject = announcer();
    placement_ = NotesReadyPlacement::failed;

    EXPECT_EQ(subject.announce({readyNote("A"), readyNote("B")}, kNotesNow), 0);
    // Two attempts: a failure for A does not keep B from being tried in the same call.
    EXPECT_EQ(placed_.size(), 2u);
    EXPECT_FALSE(stampOf(a));
    EXPECT_FALSE(stampOf(b));

    placement_ = NotesReadyPlacement::placed;
    // Since the failure left no stamp, A is still due a minute later and gets the time of the
    // successful poll, not of the first attempt.
    EXPECT_EQ(subject.announce({readyNote("A")}, kNotesNow + 60s), 1);
    EXPECT_EQ(stampOf(a), kNotesNow + 60s);
}

TEST_F(NotesReadyAnnouncerTest, ASuppressedNoticeCountsAndStamps) {
    const auto a = recording("A", "Sync", 600);
    // Unlike a failure, a suppressed notice is treated as settled, so it is not tried again at the
    // next poll.
    placement_ = NotesReadyPlacement::suppressed;
    EXPECT_EQ(announcer().announce({readyNote("A")}, kNotesNow), 1);
    EXPECT_EQ(stampOf(a), kNotesNow);
}

struct BodyCase {
    const char* name;
    std::optional<std::string> title;
    std::int64_t seconds;
    bool summary;
    std::int64_t decisions;
    std::int64_t followUps;
    const char* body;
};

class NotesReadyBodyTest : public ::testing::TestWithParam<BodyCase> {};

TEST_P(NotesReadyBodyTest, TheBodyNamesTheMeetingItsLengthAndWhatTheNotesHold) {
    const auto& param = GetParam();
    EXPECT_EQ(
        NotesReadyCopy::body(param.title, param.seconds, param.summary, param.decisions, param.followUps),
        param.body);
}

// Lengths are whole minutes without hours: 1790 seconds give 30 min, 20 give 1 min and 3630, or
// 60.5 minutes, give 61 min. Parts are joined by commas with "and" before the last. The verb is
// "is" for a lone summary or single decision and "are" for several parts, and a count of one takes
// the singular noun.
INSTANTIATE_TEST_SUITE_P(
    Bodies, NotesReadyBodyTest,
    ::testing::Values(
        BodyCase{"summaryOnly", "Weekly sync", 1790, true, 0, 0,
                 "Weekly sync \u00B7 30 min. Summary is in Orvik."},
        BodyCase{"decisionsAndFollowUp", "Weekly sync", 1800, false, 2, 1,
                 "Weekly sync \u00B7 30 min. 2 decisions and 1 follow-up are in Orvik."},
        BodyCase{"untitledAllThree", std::nullopt, 20, true, 1, 3,
                 "Untitled meeting \u00B7 1 min. Summary, 1 decision and 3 follow-ups are in Orvik."},
        BodyCase{"oneDecision", "Intro", 3630, false, 1, 0, "Intro \u00B7 61 min. 1 decision is in Orvik."}),
    [](const auto& info) { return std::string(info.param.name); });

// Half a minute rounds up, so 89 seconds give 1 and 90 give 2. Values such as 0 and 29 would round
// to 0 and are raised to 1.
TEST(NotesReadyCopy, MinutesRoundHalvesUpAndNeverFallBelowOne) {
    const std::vector<std::pair<std::int64_t, std::int64_t>> cases{{0, 1},  {29, 1}, {30, 1},
                                                                   {89, 1}, {90, 2}, {150, 3}};
    for (const auto& [seconds, minutes] : cases) {
        EXPECT_EQ(NotesReadyCopy::roundedMinutes(seconds), minutes) << seconds;
    }
}

struct WebCase {
    const char* name;
    const char* path;
    std::optional<std::string> url;
};

class NotesWebURLTest : public ::testing::TestWithParam<WebCase> {};

TEST_P(NotesWebURLTest, OnlyASingleSlashPathResolvesOnTheBasesOrigin) {
    // The base has a port, a path and a query of its own, so the expected address shows that the
    // origin is kept and the rest is dropped.
    const auto base = *Url::parse("https://app.example.com:8443/base/path?q=1");
    const auto url = NotesReadyNotification::webURL(GetParam().path, base);
    EXPECT_EQ(url ? std::optional(url->string()) : std::nullopt, GetParam().url);
}

// A path starting with two slashes names another host under the usual URL rules, so it is refused
// along with empty and relative ones. A path with a single slash keeps its own query:
// "/m/A?tab=notes" lands on the base's host and port.
INSTANTIATE_TEST_SUITE_P(Paths, NotesWebURLTest,
                         ::testing::Values(WebCase{"empty", "", std::nullopt},
                                           WebCase{"relative", "x", std::nullopt},
                                           WebCase{"otherHost", "//evil.example/x", std::nullopt},
                                           WebCase{"pathAndQuery", "/m/A?tab=notes",
                                                   "https://app.example.com:8443/m/A?tab=notes"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruzovired
