#include <gtest/gtest.h>

#include "auth/APIError.h"
#include "consent/AdhocMeetingError.h"
#include "consent/AuthorizationError.h"
#include "model/RefusalSentences.h"
#include "notifications/rows/ZoneCalendar.h"

namespace ruzovired {
namespace {

template <class Error>
std::exception_ptr sentencesThrown(Error error) {
    return std::make_exception_ptr(std::move(error));
}

TEST(RefusalSentences, AFailedMintNamesItsCause) {
    const struct {
        const char* name;
        std::exception_ptr error;
        const char* sentence;
    } cases[] = {
        {"not an authorization error", sentencesThrown(std::runtime_error("boom")),
         "Could not get recording authorization."},
        {"the kill switch",
         sentencesThrown(AuthorizationError::rejected(ConsentRejection::recordingDisabled())),
         "Recording is paused for your organization \u2014 ask an admin to re-enable it."},
        {"the kill switch's code in another refusal",
         sentencesThrown(
             AuthorizationError::rejected(ConsentRejection::authorizationRefused("recording_disabled"))),
         "Recording is paused for your organization \u2014 ask an admin to re-enable it."},
        {"rate limited", sentencesThrown(AuthorizationError::rejected(ConsentRejection::rateLimited(30))),
         "Recording was refused for this meeting."},
        {"repair required", sentencesThrown(AuthorizationError::transport(APIError::repairRequired())),
         "This computer needs to re-pair \u2014 sign in again to restore the device credential."},
        {"unreachable", sentencesThrown(AuthorizationError::transport(APIError::unavailable("503"))),
         "Could not reach Orvik to authorize this recording."},
        {"unreadable", sentencesThrown(AuthorizationError::malformedResponse("mint: bad")),
         "Orvik returned an authorization this computer could not read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RefusalSentences::forMint(c.error), c.sentence);
    }
}

TEST(RefusalSentences, AFailedAdhocCreationNamesItsCause) {
    const struct {
        const char* name;
        std::exception_ptr error;
        const char* sentence;
    } cases[] = {
        {"rate limited", sentencesThrown(AdhocMeetingError::rateLimited(std::nullopt)),
         "Too many attempts \u2014 try again in a moment."},
        {"recording disabled", sentencesThrown(AdhocMeetingError::recordingDisabled()),
         "Your organization has disabled recording."},
        {"token conflict", sentencesThrown(AdhocMeetingError::captureTokenConflict()),
         "Could not start recording \u2014 try again."},
        {"another 409", sentencesThrown(AdhocMeetingError::rejected(409, "cancelled")),
         "Could not start recording: the meeting could not be created."},
        {"unreachable", sentencesThrown(AdhocMeetingError::transport(APIError::unavailable("down"))),
         "Could not start recording: the meeting could not be created."},
        {"not an ad-hoc error", sentencesThrown(std::runtime_error("boom")),
         "Could not start recording: the meeting could not be created."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RefusalSentences::forAdhocAnchor(c.error), c.sentence);
    }
}

TEST(RefusalSentences, AFailedWorkspaceListNamesItsCause) {
    using OrgDirectory::FetchError;
    EXPECT_EQ(RefusalSentences::forOrgFetch(FetchError::unexpectedStatus(503)),
              "Could not list your workspaces (HTTP 503).");
    EXPECT_EQ(RefusalSentences::forOrgFetch(FetchError::unreachable()),
              "Could not reach Orvik to list your workspaces. Check your connection.");
    EXPECT_EQ(RefusalSentences::forOrgFetch(FetchError::unauthorized()),
              "Sign-in was refused when listing workspaces. Try signing in again.");
    EXPECT_EQ(RefusalSentences::forOrgFetch(FetchError::malformedResponse()),
              "Orvik returned an unreadable workspace list.");
    EXPECT_EQ(
        RefusalSentences::forOrgFetch(FetchError::noWorkspaces()),
        "You are signed in, but not a member of any workspace yet. Create or join one in Orvik on the web, "
        "then sign in again.");
}

TEST(RefusalSentences, TitlesAreQuotedTrimmedAndNeverAnAdhocOne) {
    const struct {
        const char* name;
        const char* externalId;
        std::optional<std::string> title;
        std::optional<std::string> quoted;
    } cases[] = {
        {"plain", "m-1", "Weekly sync", "\u201CWeekly sync\u201D"},
        {"trimmed", "m-1", "  1:1\n", "\u201C1:1\u201D"},
        {"blank", "m-1", " \n ", std::nullopt},
        {"missing", "m-1", std::nullopt, std::nullopt},
        {"ad hoc", "adhoc-0e4b6a1c-1111-4222-8333-444455556666", "Call", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RuzoviredMeeting meeting;
        meeting.externalId = c.externalId;
        meeting.title = c.title;
        EXPECT_EQ(RefusalSentences::quotedTitle(meeting), c.quoted);
    }
    EXPECT_EQ(RefusalSentences::busyRecordingSentence("\u201CWeekly sync\u201D", "\u201C1:1\u201D"),
              "Still recording \u201CWeekly sync\u201D, so \u201C1:1\u201D wasn't started.");
    EXPECT_EQ(RefusalSentences::busyRecordingSentence(std::nullopt, std::nullopt),
              "Still recording another meeting, so this one wasn't started.");
}

TEST(RefusalSentences, AnAdhocTitleIsTheDayAndTimeInTheUsersZoneAndThePlatform) {
    const auto berlin = ZoneCalendar::named("Europe/Berlin");
    ASSERT_TRUE(berlin);
    // Wednesday 4 March 2026, 13:05 UTC: 14:05 in Berlin.
    const auto startsAt = std::chrono::sys_days(std::chrono::year{2026} / 3 / 4) + std::chrono::hours(13) +
                          std::chrono::minutes(5);
    EXPECT_EQ(RefusalSentences::adhocMeetingTitle(startsAt, ConferencingPlatform::zoom, *berlin),
              "Call \u00B7 Wed 4 Mar, 14:05 \u00B7 Zoom");
    EXPECT_EQ(RefusalSentences::adhocMeetingTitle(startsAt, std::nullopt, *berlin),
              "Call \u00B7 Wed 4 Mar, 14:05");
    EXPECT_EQ(RefusalSentences::adhocMeetingTitle(startsAt, ConferencingPlatform::googleMeet, *berlin),
              "Call \u00B7 Wed 4 Mar, 14:05 \u00B7 Google Meet");
}

TEST(RefusalSentences, TheRunawayStopSentencesNameEightHours) {
    EXPECT_EQ(RefusalSentences::runawayStopMessage(),
              "Recording stopped automatically after 8 hours \u2014 the audio was kept.");
    EXPECT_EQ(RefusalSentences::runawayStopFailedMessage(),
              "Recording stopped automatically after 8 hours, but the recording could not be saved.");
}

}  // namespace
}  // namespace ruzovired
