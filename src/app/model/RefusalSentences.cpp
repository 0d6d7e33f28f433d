/*
 * Turns errors, meetings and times into the sentences and titles shown to the user. The two
 * functions that take an exception pointer rethrow it to recover its type, then pick a sentence by
 * the error's kind and fall back to a general one for anything they do not recognize. The others
 * build text straight from their arguments, and no function here keeps state.
 */
#include "model/RefusalSentences.h"

#include "auth/APIError.h"
#include "consent/AdhocMeetingError.h"
#include "consent/AuthorizationError.h"
#include "consent/KillSwitchState.h"
#include "health/HealthReason.h"
#include "library/LibraryFormat.h"
#include "support/Text.h"

namespace ruzovired {

std::string RefusalSentences::forMint(const std::exception_ptr& error) {
    try {
        // Rethrowing a null pointer is undefined, so a null error skips the throw and reaches the
        // general sentence at the end.
        if (error)
            std::rethrow_exception(error);
    } catch (const AuthorizationError& failure) {
        switch (failure.kind()) {
            case AuthorizationError::Kind::rejected:
                // A rejection may carry no details, hence the test before its code is read. Only
                // the kill switch's code gets its own sentence; other rejections share the next
                // one.
                if (failure.rejection() && failure.rejection()->code() == KillSwitchState::disabledCode)
                    return std::string(KillSwitchState::userFacingSentence);
                return "Recording was refused for this meeting.";
            case AuthorizationError::Kind::transport:
                // A transport failure that really means the computer must be paired again takes
                // the health reason's wording, so the user is not told to suspect the connection.
                if (failure.apiError() && failure.apiError()->kind() == APIError::Kind::repairRequired)
                    return std::string(userFacingSentence(HealthReason::repairRequired));
                return "Could not reach Orvik to authorize this recording.";
            case AuthorizationError::Kind::malformedResponse:
                return "Orvik returned an authorization this computer could not read.";
        }
    } catch (...) {
    }
    return "Could not get recording authorization.";
}

std::string RefusalSentences::forAdhocAnchor(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const AdhocMeetingError& failure) {
        switch (failure.kind()) {
            case AdhocMeetingError::Kind::rateLimited:
                return "Too many attempts \u2014 try again in a moment.";
            case AdhocMeetingError::Kind::recordingDisabled:
                return "Your organization has disabled recording.";
            case AdhocMeetingError::Kind::captureTokenConflict:
                return "Could not start recording \u2014 try again.";
            // Kinds without a sentence of their own leave the switch and share the closing one
            // with null and foreign errors.
            default:
                break;
        }
    } catch (...) {
    }
    return "Could not start recording: the meeting could not be created.";
}

std::string RefusalSentences::forOrgFetch(const OrgDirectory::FetchError& error) {
    using Kind = OrgDirectory::FetchError::Kind;
    switch (error.kind) {
        // The only case that uses the status: 503 gives "(HTTP 503)" in the sentence.
        case Kind::unexpectedStatus:
            return "Could not list your workspaces (HTTP " + std::to_string(error.status) + ").";
        case Kind::unreachable:
            return "Could not reach Orvik to list your workspaces. Check your connection.";
        case Kind::unauthorized:
            return "Sign-in was refused when listing workspaces. Try signing in again.";
        case Kind::malformedResponse:
            return "Orvik returned an unreadable workspace list.";
        // Breaks out instead of returning so that the text after the switch also serves as the
        // function's final return.
        case Kind::noWorkspaces:
            break;
    }
    return "You are signed in, but not a member of any workspace yet. Create or join one in Orvik on the "
           "web, then sign in again.";
}

std::string RefusalSentences::busyRecordingSentence(const std::optional<std::string>& running,
                                                    const std::optional<std::string>& starting) {
    // The fallbacks apply separately: with no running title and a starting title of “Standup”, the
    // result is "Still recording another meeting, so “Standup” wasn't started." Titles go in as
    // given, so any quotes must already be there.
    return "Still recording " + running.value_or("another meeting") + ", so " +
           starting.value_or("this one") + " wasn't started.";
}

std::optional<std::string> RefusalSentences::quotedTitle(const RuzoviredMeeting& meeting) {
    // Ad-hoc meetings are recognized by the prefix of their external id, not by their title; ids
    // created elsewhere must keep that prefix for this to work.
    if (meeting.externalId.starts_with("adhoc-"))
        return std::nullopt;
    // A missing title and one of only whitespace both end up empty here; "  Standup " becomes
    // “Standup”.
    const std::string trimmed = trimWhitespace(meeting.title.value_or(""));
    if (trimmed.empty())
        return std::nullopt;
    return "\u201C" + trimmed + "\u201D";
}

std::string RefusalSentences::adhocMeetingTitle(std::chrono::system_clock::time_point startsAt,
                                                std::optional<ConferencingPlatform> platform,
                                                const ZoneCalendar& calendar) {
    std::string title = "Call \u00B7 " + LibraryFormat::dayAndTime(startsAt, calendar);
    // Without a known platform the title ends after the day and time, with no trailing separator.
    if (platform)
        title += " \u00B7 " + std::string(displayName(*platform));
    return title;
}

std::string RefusalSentences::runawayStopMessage() {
    return "Recording stopped automatically after " + std::to_string(runawayHours) +
           " hours \u2014 the audio was kept.";
}

std::string RefusalSentences::runawayStopFailedMessage() {
    return "Recording stopped automatically after " + std::to_string(runawayHours) +
           " hours, but the recording could not be saved.";
}

}  // namespace ruzovired
