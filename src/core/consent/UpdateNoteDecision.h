#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ruzovired {

// Whether the note about a new application version is shown, recorded as seen without showing,
// not needed, or held back for now.
struct UpdateNoteDecision {
    enum class Kind { show, recordSilently, none, wait };

    // A meeting at most this many seconds away holds the note back.
    static constexpr double meetingQuietSeconds = 120;
    // The most lines a note shows.
    static constexpr std::size_t maxLines = 3;

    Kind kind = Kind::none;
    // The version of `show` and `recordSilently`.
    std::string version;
    // The lines of `show`.
    std::vector<std::string> lines;

    static UpdateNoteDecision show(std::string version, std::vector<std::string> lines);
    static UpdateNoteDecision recordSilently(std::string version);
    static UpdateNoteDecision none() { return {}; }
    static UpdateNoteDecision wait() { return {Kind::wait, {}, {}}; }

    static UpdateNoteDecision decide(const std::string& currentVersion,
                                     const std::optional<std::string>& lastSeenVersion, bool isFreshInstall,
                                     bool isLive, std::optional<double> secondsToNextMeeting,
                                     const std::vector<std::string>& lines);

    bool operator==(const UpdateNoteDecision&) const = default;
};

}  // namespace ruzovired
