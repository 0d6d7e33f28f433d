/*
 * Decides what happens to a version's update note by checks in a fixed order. A fresh install is
 * tested before a live or close meeting, so its version is recorded at once and never waits.
 */
#include "consent/UpdateNoteDecision.h"

#include <algorithm>
#include <utility>

namespace ruzovired {

UpdateNoteDecision UpdateNoteDecision::show(std::string version, std::vector<std::string> lines) {
    return {Kind::show, std::move(version), std::move(lines)};
}

UpdateNoteDecision UpdateNoteDecision::recordSilently(std::string version) {
    return {Kind::recordSilently, std::move(version), {}};
}

UpdateNoteDecision UpdateNoteDecision::decide(const std::string& currentVersion,
                                              const std::optional<std::string>& lastSeenVersion,
                                              bool isFreshInstall, bool isLive,
                                              std::optional<double> secondsToNextMeeting,
                                              const std::vector<std::string>& lines) {
    // An absent last seen version equals no string, so it goes on to the checks below.
    if (lastSeenVersion == currentVersion) {
        return none();
    }
    if (isFreshInstall) {
        return recordSilently(currentVersion);
    }
    // A meeting already under way (negative seconds) does not hold the note back.
    const bool meetingClose =
        secondsToNextMeeting && *secondsToNextMeeting >= 0 && *secondsToNextMeeting <= meetingQuietSeconds;
    // With the limit of 120 seconds, 0 and 120 hold the note back, while 121, -5 and no value do
    // not.
    if (isLive || meetingClose) {
        return wait();
    }
    // Five lines are cut to three, two stay two, and an empty list still gives `show`.
    const auto shown = static_cast<std::ptrdiff_t>(std::min(lines.size(), maxLines));
    return show(currentVersion, std::vector<std::string>(lines.begin(), lines.begin() + shown));
}

}  // namespace ruzovired
