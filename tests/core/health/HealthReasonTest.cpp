/*
 * Pins each health reason to its text, severity and wording, so a change to the enum or its
 * sentences has to be matched here. One test walks a table and the enum's list of cases side by
 * side. The others check the style of the sentences, the exact matching of texts, the severity of
 * a whole list and the sorting of a list into unique reasons. Declaration order matters
 * throughout, as it decides both the position in the table and the order of a normalised list.
 */
#include "health/HealthReason.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace ruzovired {
namespace {

using enum HealthReason;
using enum HealthSeverity;

// The views point at string literals, which live as long as the program, so rows can be copied
// freely.
struct ReasonRow {
    HealthReason reason;
    std::string_view text;
    HealthSeverity severity;
    std::string_view sentence;
};

// The whole table, in declaration order.
const std::vector<ReasonRow> kRows{
    {soundServerUnreachable, "soundServerUnreachable", red,
     "Orvik can't reach the sound server — check that PipeWire or PulseAudio is running."},
    {micPermissionMissing, "micPermissionMissing", red,
     "Microphone access is off — open the sound settings to allow Orvik."},
    {notPaired, "notPaired", red, "This computer is not paired — sign in to connect it to your workspace."},
    {recordingDisabledByOrg, "recordingDisabledByOrg", red,
     "Recording is paused for your organization — ask an admin to re-enable it."},
    {callAudioOutOfStep, "callAudioOutOfStep", red,
     "Orvik is not hearing the other side clearly. Check your headphones or speakers."},
    {audioCapturePermissionMissing, "audioCapturePermissionMissing", amber,
     "Call audio is off — open the sound settings to allow Orvik."},
    {repairRequired, "repairRequired", red,
     "This computer needs to re-pair — sign in again to restore the device credential."},
    {systemChannelSilent, "systemChannelSilent", amber,
     "Not hearing the other participants — check your output device."},
    {micChannelSilent, "micChannelSilent", amber,
     "Your microphone has been silent for a while — check mute and input device."},
    {diskLow, "diskLow", amber,
     "This computer is low on free disk space — free some storage before a long meeting."},
    {diskExhausted, "diskExhausted", red,
     "This computer is almost out of disk space — free storage before recording."},
    {diskInsufficientForMeeting, "diskInsufficientForMeeting", red,
     "There isn't enough free space for this meeting — free storage before it starts."},
    {diskSpaceUnknown, "diskSpaceUnknown", amber,
     "Couldn't read free disk space on this computer — recording may run out of room."},
    {notificationPermissionMissing, "notificationPermissionMissing", amber,
     "Notifications are off — you may miss the pre-meeting check."},
    {asrUnreachable, "asrUnreachable", amber,
     "Transcription service is unreachable — recording continues on this computer."},
    {retappingOutputDevice, "retappingOutputDevice", amber,
     "Output device changed — reconnecting call audio."},
    {systemChannelUnavailable, "systemChannelUnavailable", red,
     "Call audio isn't available on this computer."},
    {uploadFailedTerminal, "uploadFailedTerminal", red,
     "Upload failed — the recording stays on this computer for a later retry."},
    {recordingsFolderUnavailable, "recordingsFolderUnavailable", amber,
     "Your recordings folder isn't available — new recordings go to the default folder."},
};

TEST(HealthReason, EachReasonHasItsTextSeverityAndSentences) {
    const auto reasons = allCases<HealthReason>();
    // Has to stop the test on a mismatch, since the loop indexes both lists with one counter. It
    // also fails when a reason is added without a row.
    ASSERT_EQ(reasons.size(), kRows.size());
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        const auto& row = kRows[i];
        SCOPED_TRACE(row.text);
        EXPECT_EQ(reasons[i], row.reason);
        // Together with the line above, this holds the enum to values from 0 without gaps, in the
        // order of the table.
        EXPECT_EQ(static_cast<std::size_t>(row.reason), i);
        EXPECT_EQ(rawValue(row.reason), row.text);
        EXPECT_EQ(fromRawValue<HealthReason>(row.text), row.reason);
        EXPECT_EQ(severity(row.reason), row.severity);
        EXPECT_EQ(userFacingSentence(row.reason), row.sentence);
        // The pill shows the full sentence except for this one reason, which has a shorter text of
        // its own.
        const std::string_view pill =
            row.reason == callAudioOutOfStep ? "Not hearing the other side" : row.sentence;
        EXPECT_EQ(pillSentence(row.reason), pill);
    }
}

TEST(HealthReason, SentencesUseTheTypographicDashThePlainApostropheAndLinuxWords) {
    for (const auto& row : kRows) {
        const std::string_view sentence = userFacingSentence(row.reason);
        // The blanks are part of the search, so hyphens inside words such as "re-enable" and
        // "pre-meeting" are still allowed.
        EXPECT_EQ(sentence.find(" - "), std::string_view::npos) << sentence;
        EXPECT_EQ(sentence.find("\u2019"), std::string_view::npos) << sentence;
        EXPECT_EQ(sentence.find("Mac"), std::string_view::npos) << sentence;
        EXPECT_EQ(sentence.find("System Settings"), std::string_view::npos) << sentence;
        EXPECT_EQ(sentence.find("Privacy"), std::string_view::npos) << sentence;
    }
    // The checks above would also pass on empty sentences; these two make sure that the wanted
    // wording and the long dash are there.
    EXPECT_NE(userFacingSentence(micPermissionMissing).find("sound settings"), std::string_view::npos);
    EXPECT_NE(userFacingSentence(notPaired).find(" \u2014 "), std::string_view::npos);
}

TEST(HealthReason, OtherTextsBuildNothing) {
    // Matching is exact: an empty text, a capital first letter, all small letters and a leading
    // blank are each refused.
    for (std::string_view text : {"", "CallAudioOutOfStep", "callaudiooutofstep", " diskLow"}) {
        EXPECT_FALSE(fromRawValue<HealthReason>(text).has_value()) << '"' << text << '"';
    }
}

TEST(HealthReason, AListTakesTheSeverityOfItsWorstReason) {
    struct Case {
        std::vector<HealthReason> reasons;
        HealthSeverity expected;
    };
    // An empty list is green, a level that no single reason has. In the fourth case the red reason
    // stands in the middle, so taking the first or the last one would fail.
    const std::vector<Case> cases{
        {{}, green},
        {{diskLow}, amber},
        {{diskLow, asrUnreachable}, amber},
        {{diskLow, notPaired, asrUnreachable}, red},
        {{uploadFailedTerminal}, red},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(severityOf(c.reasons), c.expected) << c.reasons.size();
    }
}

TEST(HealthReason, NormalisingKeepsEachReasonOnceInDeclarationOrder) {
    struct Case {
        std::vector<HealthReason> input;
        std::vector<HealthReason> expected;
    };
    // In the first case the positions in the enum are 9, 1, 9, which become 1, 9: sorted, with the
    // repeat gone.
    const std::vector<Case> cases{
        {{diskLow, micPermissionMissing, diskLow}, {micPermissionMissing, diskLow}},
        {{}, {}},
        {{recordingsFolderUnavailable, notPaired, recordingsFolderUnavailable, micPermissionMissing},
         {micPermissionMissing, notPaired, recordingsFolderUnavailable}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalizedReasons(c.input), c.expected);
    }
}

TEST(HealthSeverity, IsOrderedGreenAmberRedAndBuildsFromItsTexts) {
    // The comparison follows declaration order, so a worse severity must be declared after a
    // milder one.
    EXPECT_LT(green, amber);
    EXPECT_LT(amber, red);
    const auto all = allCases<HealthSeverity>();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], green);
    EXPECT_EQ(all[2], red);
    EXPECT_EQ(rawValue(amber), "amber");
    EXPECT_EQ(fromRawValue<HealthSeverity>("red"), red);
    // Severity texts are matched by exact case too, and an empty text gives no value rather than
    // green.
    EXPECT_FALSE(fromRawValue<HealthSeverity>("Red").has_value());
    EXPECT_FALSE(fromRawValue<HealthSeverity>("").has_value());
}

}  // namespace
}  // namespace ruzovired
