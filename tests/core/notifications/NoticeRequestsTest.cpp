/*
 * Checks the texts, identifiers and flags of the notices shown around recording, folders, uploads
 * and meetings. The tests call static functions on the notice centres and compare the returned
 * request or content, so nothing is posted to a system. A request adds an identifier, and
 * sometimes a delay, to a content made of title, body, sound and routing data. Some identifiers
 * end in an injected UUID so that notices pile up, while others are fixed so that repeats share
 * one. Three notice texts are run as tables of cases, and two centres are also tested for reading
 * a value back out of the user info.
 */
#include <gtest/gtest.h>

#include "health/BothSilentEscalation.h"
#include "health/SilentChannelAlert.h"
#include "notifications/notices/DiskFullStopNoticeCenter.h"
#include "notifications/notices/FolderMoveNoticeCenter.h"
#include "notifications/notices/PreMeetingReminderCenter.h"
#include "notifications/notices/RecordingRefusedNoticeCenter.h"
#include "notifications/notices/RecordingsFolderNoticeCenter.h"
#include "notifications/notices/RevocationNoticeCenter.h"
#include "notifications/notices/RunawayStopNoticeCenter.h"
#include "notifications/notices/SilentChannelNoticeCenter.h"
#include "notifications/notices/StuckUploadNoticeCenter.h"

namespace ruzovired {
namespace {

// The parse result is dereferenced unchecked, so this text must stay a valid UUID. The identifiers
// expected below repeat it in the same upper case.
const auto kNoticeUuid = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

// Returns the same UUID on every call, which makes the otherwise fresh identifier suffix
// predictable enough to compare as a whole string.
UuidSource fixedNoticeUuids() {
    return [] { return kNoticeUuid; };
}

// One input sentence and the body expected from it; the name becomes the suffix of the generated
// test name, so it must be unique and made of letters, digits or underscores.
struct RefusalCase {
    const char* name;
    const char* sentence;
    const char* body;
};

class RefusalBodyTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalBodyTest, OneTrailingCheckItHereIsStripped) {
    EXPECT_EQ(RecordingRefusedNoticeCenter::body(GetParam().sentence), GetParam().body);
}

// What is removed is the suffix including its leading space, and it goes once. "Off. Check it
// here. Check it here." therefore keeps its first copy, " Check it here." leaves an empty body,
// and a sentence that merely begins with the phrase comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Sentences, RefusalBodyTest,
    ::testing::Values(RefusalCase{"trailing", "Recording is off. Check it here.", "Recording is off."},
                      RefusalCase{"elsewhere", "Check it here. Then retry.", "Check it here. Then retry."},
                      RefusalCase{"alone", " Check it here.", ""},
                      RefusalCase{"twice", "Off. Check it here. Check it here.", "Off. Check it here."}),
    [](const auto& info) { return std::string(info.param.name); });

// A refusal takes its identifier from the UUID source and makes a sound. A press notice takes no
// source, uses the caller's title and a fixed identifier, and stays silent.
TEST(RecordingRefusedNoticeCenter, RefusalsPileUpWhilePressNoticesShareOneSilentIdentifier) {
    const auto refused = RecordingRefusedNoticeCenter::request("No.", fixedNoticeUuids());
    EXPECT_EQ(refused.identifier, "orvik.recording-refused.E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(refused.content.title, "Orvik is not recording");
    EXPECT_TRUE(refused.content.sound);
    // The sentence goes through the same stripping as body(), so "No. Check it here." is expected
    // to arrive as "No.".
    const auto press = RecordingRefusedNoticeCenter::pressRequest("No. Check it here.", "Can't record");
    EXPECT_EQ(press.identifier, "orvik.recording-refused.press");
    EXPECT_EQ(press.content.title, "Can't record");
    EXPECT_EQ(press.content.body, "No.");
    EXPECT_FALSE(press.content.sound);
}

TEST(RecordingStopNotices, StopNoticesCarryAFreshIdentifierAndTheDefaultSound) {
    // The flag says whether the audio was kept. True gives the "will upload as usual" ending; the
    // false wording is checked further down.
    const auto runaway = RunawayStopNoticeCenter::request(true, fixedNoticeUuids());
    EXPECT_EQ(runaway.identifier, "orvik.runaway-stop.E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(runaway.content.body,
              "It had been running for 8 hours. The audio was kept and will upload as usual.");
    EXPECT_TRUE(runaway.content.sound);
    const auto diskFull =
        DiskFullStopNoticeCenter::request(WriteStopReason::diskFull, false, fixedNoticeUuids());
    // The identifier names a write failure even though the reason is a full disk, because the
    // reason changes the text and not the prefix.
    EXPECT_EQ(diskFull.identifier, "orvik.write-failure-stop.E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(diskFull.content.title, "Recording stopped \u2014 disk full");
    EXPECT_EQ(diskFull.content.body, "Your disk ran out of space, and the recording could not be saved.");
}

// For this reason the kept flag has no effect: the text already says that everything up to the
// last few seconds is saved in the folder. Comparing whole contents also covers title, sound and
// the routing fields.
TEST(RecordingStopNotices, TheStorageUnavailableStopReadsTheSameWhetherKeptOrNot) {
    EXPECT_EQ(DiskFullStopNoticeCenter::content(WriteStopReason::storageUnavailable, true),
              DiskFullStopNoticeCenter::content(WriteStopReason::storageUnavailable, false));
    // This overload takes the folder's name. The content built from a reason alone has no name to
    // show and says "the recordings folder" instead.
    EXPECT_EQ(DiskFullStopNoticeCenter::storageUnavailableContent("Meetings").body,
              "Recording stopped: Meetings is no longer available. Everything up to the last few seconds is "
              "saved there.");
}

TEST(SilentChannelNoticeCenter, SilentNoticesAreQuietAndBothSilentCarriesItsSession) {
    // The identifier ends in channel and episode, here "me.2", so a later episode on the same
    // channel gets a different one.
    const auto one = SilentChannelNoticeCenter::request(
        SilentChannelAlert{.channel = SilentChannelAlert::Channel::me, .episode = 2});
    EXPECT_EQ(one.identifier, "orvik.health.silence.me.2");
    EXPECT_EQ(one.content.title, "Orvik can't hear your microphone");
    EXPECT_EQ(one.content.body,
              "Your microphone has been silent for a while \u2014 check mute and input device.");
    EXPECT_FALSE(one.content.sound);
    // The order in the identifier is episode, then minutes: episode 1 at 5 minutes gives "1.5",
    // which is two numbers and not a decimal. The session, 12, is left out of the identifier and
    // travels in the user info.
    const auto both =
        SilentChannelNoticeCenter::request(BothSilentEscalation{.minutes = 5, .episode = 1, .session = 12});
    EXPECT_EQ(both.identifier, "orvik.health.bothSilent.1.5");
    EXPECT_EQ(both.content.category, "orvik.health.category.bothSilent");
    // Reads the session back from the request's own user info, so the writing and the reading side
    // must agree on key and number format.
    EXPECT_EQ(SilentChannelNoticeCenter::session(both.content.userInfo), 12u);
}

// A reader of the user info gets an empty optional for text, an empty value, a missing key or a
// number that is too large, and has to handle that as "no session".
TEST(SilentChannelNoticeCenter, OnlyADecimalSixtyFourBitSessionReads) {
    const std::string key = "orvik.health.bothSilent.session";
    EXPECT_EQ(SilentChannelNoticeCenter::session({{key, "12"}}), 12u);
    EXPECT_EQ(SilentChannelNoticeCenter::session({{key, "x"}}), std::nullopt);
    EXPECT_EQ(SilentChannelNoticeCenter::session({{key, ""}}), std::nullopt);
    // This is 2^64, one more than the largest unsigned 64-bit value. It must be rejected and not
    // wrap round to session 0.
    EXPECT_EQ(SilentChannelNoticeCenter::session({{key, "18446744073709551616"}}), std::nullopt);
    EXPECT_EQ(SilentChannelNoticeCenter::session({}), std::nullopt);
}

// The identifier holds neither the folder nor the reason, so a second fallback for another cause
// shares it. The name and the reason appear in the body alone.
TEST(RecordingsFolderNoticeCenter, TheFallbackNoticeNamesTheFolderAndTheReasonUnderOneIdentifier) {
    const auto request =
        RecordingsFolderNoticeCenter::request("Meetings", RecordingsFolder::Unavailable::readOnlyVolume);
    EXPECT_EQ(request.identifier, "orvik.recordings-folder-fallback");
    EXPECT_EQ(request.content.title, "Recording to the default folder");
    EXPECT_EQ(request.content.body,
              "Orvik can't use Meetings: its disk is read-only. New recordings go to the default folder "
              "until it's back.");
    EXPECT_FALSE(request.content.sound);
}

TEST(FolderMoveNoticeCenter, TheQuitWaitingForAMoveSaysSoSilentlyAndAtOnce) {
    const auto request = FolderMoveNoticeCenter::request();
    EXPECT_EQ(request.identifier, "orvik.recordings-folder-move");
    EXPECT_EQ(request.content.title, "Finishing moving your recordings");
    EXPECT_EQ(request.content.body, "Orvik quits as soon as your recordings are in their new folder.");
    EXPECT_FALSE(request.content.sound);
    // No delay is set, in contrast to the stuck upload notice below, which asks for one second.
    EXPECT_FALSE(request.fireAfterSeconds);
}

// The title is optional because an empty title and a missing one lead to different sentences.
struct RevocationCase {
    const char* name;
    std::optional<std::string> title;
    const char* body;
};

class RevocationNoticeTest : public ::testing::TestWithParam<RevocationCase> {};

TEST_P(RevocationNoticeTest, TheRevocationNoticeNamesTheMeetingInQuotesOrGenerically) {
    // The identifier is built from the external meeting id and not from a UUID, so a repeated
    // revocation of the same meeting gives the same identifier.
    const auto request =
        RevocationNoticeCenter::request({.meetingExternalId = "m1", .meetingTitle = GetParam().title});
    EXPECT_EQ(request.identifier, "orvik.revocation.m1");
    EXPECT_EQ(request.content.title, "Transcript removed from this computer");
    EXPECT_EQ(request.content.body, GetParam().body);
}

// An empty title is still quoted, giving a pair of quotation marks with nothing between them. The
// generic "a recorded meeting" appears when the optional holds no title.
INSTANTIATE_TEST_SUITE_P(
    Titles, RevocationNoticeTest,
    ::testing::Values(
        RevocationCase{"titled", "Sync",
                       "The transcript of \u201CSync\u201D was deleted because a participant revoked "
                       "recording consent."},
        RevocationCase{
            "emptyTitle", "",
            "The transcript of \u201C\u201D was deleted because a participant revoked recording consent."},
        RevocationCase{
            "untitled", std::nullopt,
            "The transcript of a recorded meeting was deleted because a participant revoked recording "
            "consent."}),
    [](const auto& info) { return std::string(info.param.name); });

// A count of 0 is raised to 1, and 1 uses the singular "recording". The plural is checked with 3.
TEST(StuckUploadNoticeCenter, TheHeadlineCountsAtLeastOneRecording) {
    EXPECT_EQ(StuckUploadNoticeCenter::content(kNoticeUuid, "Sync", 0).title,
              "Orvik couldn't send 1 recording");
    EXPECT_EQ(StuckUploadNoticeCenter::content(kNoticeUuid, "Sync", 1).title,
              "Orvik couldn't send 1 recording");
    EXPECT_EQ(StuckUploadNoticeCenter::content(kNoticeUuid, "Sync", 3).title,
              "Orvik couldn't send 3 recordings");
}

// The identifier ends in the fixed word "current", so notices for different recordings share it.
// Which recording is meant can be learned from the user info, which recordingId() reads back.
TEST(StuckUploadNoticeCenter, TheStuckNoticeShowsAfterASecondSilentlyWithItsRecordingInTheUserInfo) {
    const auto request = StuckUploadNoticeCenter::request(kNoticeUuid, "Sync", 1);
    EXPECT_EQ(request.identifier, "orvik.upload.stuck.current");
    EXPECT_EQ(request.fireAfterSeconds, 1.0);
    EXPECT_EQ(request.content.body, "Sync is safe on this computer. Open Meetings to retry.");
    EXPECT_EQ(request.content.category, "orvik.upload.category.stuck");
    EXPECT_FALSE(request.content.sound);
    EXPECT_EQ(StuckUploadNoticeCenter::recordingId(request.content.userInfo), kNoticeUuid);
}

// The lower-case text must equal the constant parsed from upper case, so the ids are compared as
// UUID values and not as strings. An unreadable or missing id gives an empty optional.
TEST(StuckUploadNoticeCenter, ARecordingIdReadsInEitherLetterCaseAndGarbageReadsAsNone) {
    const std::string key = "orvik.upload.stuck.recordingId";
    EXPECT_EQ(StuckUploadNoticeCenter::recordingId({{key, "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"}}),
              kNoticeUuid);
    EXPECT_EQ(StuckUploadNoticeCenter::recordingId({{key, "garbage"}}), std::nullopt);
    EXPECT_EQ(StuckUploadNoticeCenter::recordingId({}), std::nullopt);
}

// The caller supplies the whole identifier and it is passed through as it is. Line feeds stand
// between the lines only: three lines give two of them, with none at the end.
TEST(PreMeetingReminderCenter, ReminderLinesAreJoinedByLineFeedsInATimeSensitiveSilentNotice) {
    const auto one =
        PreMeetingReminderCenter::request("orvik.pre-meeting-reminder.m1", {"Microphone is off"});
    EXPECT_EQ(one.identifier, "orvik.pre-meeting-reminder.m1");
    EXPECT_EQ(one.content.title, "Before your meeting");
    EXPECT_EQ(one.content.body, "Microphone is off");
    EXPECT_TRUE(one.content.timeSensitive);
    EXPECT_FALSE(one.content.sound);
    EXPECT_EQ(PreMeetingReminderCenter::content({"a", "b", "c"}).body, "a\nb\nc");
}

}  // namespace
}  // namespace ruzovired

namespace ruzovired {
namespace {

// One stop reason with the kept flag, and the exact title and body that this pair must produce.
struct WriteStopCase {
    const char* name;
    WriteStopReason reason;
    bool kept;
    const char* title;
    const char* body;
};

class WriteStopTextTest : public ::testing::TestWithParam<WriteStopCase> {};

// Sound is expected for all reasons in the table, so a stop stays audible whichever text it
// carries.
TEST_P(WriteStopTextTest, EachWriteStopReadsByItsReasonAndWhetherTheAudioWasKept) {
    const auto content = DiskFullStopNoticeCenter::content(GetParam().reason, GetParam().kept);
    EXPECT_EQ(content.title, GetParam().title);
    EXPECT_EQ(content.body, GetParam().body);
    EXPECT_TRUE(content.sound);
}

// The title depends on the reason, and the kept flag picks the ending of the body. A full disk
// with lost audio is checked in the stop notice test above, and an unavailable storage is listed
// once because the flag makes no difference to it.
INSTANTIATE_TEST_SUITE_P(
    Reasons, WriteStopTextTest,
    ::testing::Values(
        WriteStopCase{
            "diskFullKept", WriteStopReason::diskFull, true, "Recording stopped \u2014 disk full",
            "Your disk ran out of space. The audio recorded so far was kept and will upload as usual. Free "
            "up space before your next recording."},
        WriteStopCase{
            "storageUnavailable", WriteStopReason::storageUnavailable, false, "Recording stopped",
            "Recording stopped: the recordings folder is no longer available. Everything up to the last "
            "few seconds is saved there."},
        WriteStopCase{"writeFailuresKept", WriteStopReason::repeatedWriteFailures, true,
                      "Recording stopped \u2014 couldn't save audio",
                      "Orvik couldn't save audio to disk. The audio recorded so far was kept and will upload "
                      "as usual."},
        WriteStopCase{"writeFailuresLost", WriteStopReason::repeatedWriteFailures, false,
                      "Recording stopped \u2014 couldn't save audio",
                      "Orvik couldn't save audio to disk, and the recording could not be saved."}),
    [](const auto& info) { return std::string(info.param.name); });

// The 8 hours are part of both runaway texts; only the clause about the audio changes with the
// flag.
TEST(RunawayStopNoticeCenter, ALostRunawayRecordingSaysItCouldNotBeSaved) {
    EXPECT_EQ(RunawayStopNoticeCenter::content(false).body,
              "It had been running for 8 hours, but the recording could not be saved.");
}

// The episode is not set here, since it shows up in the request's identifier while this test looks
// at the title and body.
TEST(SilentChannelNoticeCenter, TheCallAudioNoticeNamesTheOtherSide) {
    const auto content =
        SilentChannelNoticeCenter::content(SilentChannelAlert{.channel = SilentChannelAlert::Channel::them});
    EXPECT_EQ(content.title, "Orvik can't hear the other side");
    EXPECT_EQ(content.body, "Not hearing the other participants \u2014 check your output device.");
}

// The words for the reason are placed between the folder name and a fixed ending. The loop covers
// just the reasons listed, so a new reason needs a row here to be tested.
TEST(RecordingsFolderNoticeCenter, EveryReasonHasItsOwnWords) {
    const std::vector<std::pair<RecordingsFolder::Unavailable, const char*>> cases{
        {RecordingsFolder::Unavailable::missing, "the folder can't be found"},
        {RecordingsFolder::Unavailable::notWritable, "Orvik can't write to it"},
        {RecordingsFolder::Unavailable::readOnlyVolume, "its disk is read-only"},
        {RecordingsFolder::Unavailable::networkVolume, "network folders aren't supported"}};
    for (const auto& [reason, words] : cases) {
        EXPECT_EQ(RecordingsFolderNoticeCenter::body("X", reason),
                  "Orvik can't use X: " + std::string(words) +
                      ". New recordings go to the default folder until it's back.");
    }
}

}  // namespace
}  // namespace ruzovired
