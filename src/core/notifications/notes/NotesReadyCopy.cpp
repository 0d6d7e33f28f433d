/*
 * Builds the notice's sentence from a title, a duration and what the notes hold. `parts` turns the
 * contents into pieces in a fixed order, `list` joins them, and `body` uses the same pieces to
 * choose the verb.
 */
#include "notifications/notes/NotesReadyCopy.h"

#include <algorithm>
#include <cmath>

#include "notifications/prompts/MeetingNotificationCopy.h"

namespace ruzovired::NotesReadyCopy {

namespace {

Part countedPart(std::int64_t count, std::string_view one, std::string_view many) {
    if (count == 1) {
        return {.text = "1 " + std::string(one), .singular = true};
    }
    return {.text = std::to_string(count) + " " + std::string(many), .singular = false};
}

}  // namespace

std::int64_t roundedMinutes(std::int64_t durationSeconds) {
    // 89 seconds give 1 and 90 give 2; 20 seconds round to 0 and are raised to 1 below.
    const auto minutes = static_cast<std::int64_t>(std::round(static_cast<double>(durationSeconds) / 60.0));
    return std::max<std::int64_t>(minutes, 1);
}

std::vector<Part> parts(bool hasSummary, std::int64_t decisions, std::int64_t followUps) {
    std::vector<Part> result;
    if (hasSummary) {
        result.push_back({.text = "Summary", .singular = true});
    }
    // Zero and negative counts add no piece, so "0 decisions" is never written.
    if (decisions > 0) {
        result.push_back(countedPart(decisions, "decision", "decisions"));
    }
    if (followUps > 0) {
        result.push_back(countedPart(followUps, "follow-up", "follow-ups"));
    }
    return result;
}

std::string list(bool hasSummary, std::int64_t decisions, std::int64_t followUps) {
    const auto pieces = parts(hasSummary, decisions, followUps);
    if (pieces.empty()) {
        return {};
    }
    std::string text = pieces.front().text;
    for (std::size_t index = 1; index < pieces.size(); ++index) {
        // Only the last piece is joined with "and": three pieces read "Summary, 2 decisions and 1
        // follow-up".
        text += (index + 1 == pieces.size() ? " and " : ", ") + pieces[index].text;
    }
    return text;
}

std::string body(const std::optional<std::string>& meetingTitle, std::int64_t durationSeconds,
                 bool hasSummary, std::int64_t decisions, std::int64_t followUps) {
    const auto pieces = parts(hasSummary, decisions, followUps);
    // "Is" needs a single piece that is itself singular: "1 decision is", but "2 decisions are"
    // and "Summary and 1 decision are".
    const bool one = pieces.size() == 1 && pieces.front().singular;
    return MeetingNotificationCopy::displayTitle(meetingTitle) + " \u00B7 " +
           std::to_string(roundedMinutes(durationSeconds)) + " min. " +
           list(hasSummary, decisions, followUps) + (one ? " is in Orvik." : " are in Orvik.");
}

}  // namespace ruzovired::NotesReadyCopy
