#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "health/PreMeetingCheckResult.h"

namespace ruzovired {

// The one reminder notice ten minutes before a meeting when something is wrong.
namespace PreMeetingReminder {

using Time = std::chrono::system_clock::time_point;

inline constexpr std::chrono::seconds window{600};
inline constexpr std::chrono::seconds assumedMeetingSeconds{3600};
inline constexpr std::string_view refreshFailedSentence =
    "Couldn't renew this computer's sign-in — check your connection before the meeting.";

// How renewing the sign-in before the meeting went.
enum class RefreshOutcome { notAttempted, succeeded, failedNeedsRepair, failedTransient };

// What to do with the meeting's reminder notice.
struct Action {
    enum class Kind { post, remove, nothing };

    Kind kind = Kind::nothing;
    // The lines to post.
    std::vector<std::string> lines;

    static Action post(std::vector<std::string> lines) { return {Kind::post, std::move(lines)}; }
    static Action remove() { return {Kind::remove, {}}; }
    static Action nothing() { return {Kind::nothing, {}}; }

    bool operator==(const Action&) const = default;
};

// The start lies after now and at most `window` after it.
bool isInWindow(std::optional<Time> startsAt, Time now);
// The token expires strictly before the meeting's end (endsAt when after the start, else start + 1 h).
bool needsRefresh(std::optional<Time> tokenExpiresAt, Time startsAt, std::optional<Time> endsAt);
std::vector<std::string> lines(const PreMeetingCheckResult& check, RefreshOutcome refresh, bool clientTooOld);
Action decide(const std::vector<std::string>& lines,
              const std::optional<std::vector<std::string>>& lastPosted);
// The posted identifiers other than `keep`, in ascending text order.
std::vector<std::string> staleIds(std::span<const std::string> posted,
                                  const std::optional<std::string>& keep);

}  // namespace PreMeetingReminder

}  // namespace ruzovired
