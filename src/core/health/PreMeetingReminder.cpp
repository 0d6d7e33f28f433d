/*
 * Decides when a meeting's reminder is due, what it says and whether to post, replace or remove
 * it. The functions hold no state: the caller passes in the time, the check result and the lines
 * last posted. The output of lines feeds decide, which compares it with what is already showing.
 */
#include "health/PreMeetingReminder.h"

#include <algorithm>
#include <iterator>

#include "auth/ClientTooOldCopy.h"

namespace ruzovired::PreMeetingReminder {

bool isInWindow(std::optional<Time> startsAt, Time now) {
    // Starts 1 to 600 seconds ahead count; a start equal to now or 601 seconds ahead does not.
    return startsAt && *startsAt > now && *startsAt - now <= window;
}

bool needsRefresh(std::optional<Time> tokenExpiresAt, Time startsAt, std::optional<Time> endsAt) {
    if (!tokenExpiresAt) {
        return false;
    }
    // An end at or before the start is ignored. A 10:00 start without an end runs to 11:00, so a
    // token expiring at 10:59 needs a refresh and one expiring at 11:00 does not.
    const Time end = endsAt && *endsAt > startsAt ? *endsAt : startsAt + assumedMeetingSeconds;
    return *tokenExpiresAt < end;
}

std::vector<std::string> lines(const PreMeetingCheckResult& check, RefreshOutcome refresh,
                               bool clientTooOld) {
    std::vector<HealthReason> red;
    std::copy_if(check.reasons.begin(), check.reasons.end(), std::back_inserter(red),
                 [](HealthReason reason) { return severity(reason) == HealthSeverity::red; });
    // Added before normalizing, since the check itself may already have listed the same reason.
    if (refresh == RefreshOutcome::failedNeedsRepair) {
        red.push_back(HealthReason::repairRequired);
    }
    std::vector<std::string> result;
    for (const auto reason : normalizedReasons(red)) {
        result.emplace_back(userFacingSentence(reason));
    }
    if (clientTooOld) {
        result.emplace_back(ClientTooOldCopy::blockedSentence);
    }
    if (refresh == RefreshOutcome::failedTransient) {
        result.emplace_back(refreshFailedSentence);
    }
    // Searched in the check's full list, not the red one, so low disk space gets its line under an
    // amber light too.
    if (std::find(check.reasons.begin(), check.reasons.end(), HealthReason::diskLow) != check.reasons.end()) {
        result.emplace_back(userFacingSentence(HealthReason::diskLow));
    }
    return result;
}

Action decide(const std::vector<std::string>& lines,
              const std::optional<std::vector<std::string>>& lastPosted) {
    if (lines.empty()) {
        return lastPosted ? Action::remove() : Action::nothing();
    }
    // The comparison includes order, so the fixed order in which lines are built keeps an
    // unchanged notice from being posted again.
    if (lastPosted && *lastPosted == lines) {
        return Action::nothing();
    }
    return Action::post(lines);
}

std::vector<std::string> staleIds(std::span<const std::string> posted,
                                  const std::optional<std::string>& keep) {
    std::vector<std::string> stale;
    std::copy_if(posted.begin(), posted.end(), std::back_inserter(stale),
                 [&keep](const std::string& id) { return !keep || id != *keep; });
    std::sort(stale.begin(), stale.end());
    return stale;
}

}  // namespace ruzovired::PreMeetingReminder
