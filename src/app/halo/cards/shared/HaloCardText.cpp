/*
 * Builds the short texts that cards show about a meeting's time, platform and attendees. The
 * functions work only from their arguments and keep no state. Those that may have nothing to say
 * return an empty optional, so the caller can tell that apart from a text.
 */
#include "halo/cards/shared/HaloCardText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "library/LibraryFormat.h"
#include "notifications/rows/ZoneCalendar.h"
#include "support/Text.h"

namespace ruzovired::HaloCardText {

std::string countdownText(double secondsUntilStart) {
    // Rounding up means 60 seconds reads as 1 minute and 61 seconds as 2.
    const double minutes = std::ceil(secondsUntilStart / 60);
    // A distance no meeting has (not finite, or beyond any count) reads as the nearest end.
    std::int64_t shown = 1;
    // NaN fails this comparison, as do past starts, so they keep the value 1.
    if (minutes >= 2) {
        // The bound lies below the largest 64-bit integer, about 9.22e18, so the cast cannot
        // overflow. Larger values and infinity take the maximum.
        shown = minutes < 9.0e18 ? static_cast<std::int64_t>(minutes) : INT64_MAX;
    }
    return "in " + std::to_string(shown) + " min";
}

std::string platformName(ConferencingPlatform platform) {
    return std::string(displayName(platform));
}

std::optional<std::string> schedule(const std::optional<Instant>& startsAt,
                                    const std::optional<Instant>& endsAt, const ZoneCalendar& calendar) {
    if (!startsAt) {
        return std::nullopt;
    }
    std::string text = LibraryFormat::clockTime(*startsAt, calendar);
    // An end equal to or before the start adds no length, and the text is the clock time alone.
    if (endsAt && *endsAt > *startsAt) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(*endsAt - *startsAt).count();
        text += " \u00B7 " + LibraryFormat::duration(seconds);
    }
    return text;
}

std::string joinedLine(ConferencingPlatform platform) {
    return "You're in this meeting on " + platformName(platform);
}

std::optional<std::string> attendeeLine(
    const std::optional<std::vector<RuzoviredMeeting::Attendee>>& attendees,
    const std::optional<std::string>& userEmail) {
    if (!attendees) {
        return std::nullopt;
    }
    // The user is the line's "+ you", so never one of its names nor of its count.
    const auto mailbox = [](const std::string& email) { return lowercased(trimWhitespace(email)); };
    const auto user = userEmail ? std::optional(mailbox(*userEmail)) : std::nullopt;
    std::vector<const RuzoviredMeeting::Attendee*> others;
    for (const auto& attendee : *attendees) {
        // A missing or blank user address filters out nobody. Without the empty check, a blank one
        // would match every attendee whose address is blank.
        if (!user || user->empty() || mailbox(attendee.email) != *user) {
            // These pointers refer into the caller's vector and are used only during this call.
            others.push_back(&attendee);
        }
    }
    if (others.empty()) {
        return std::nullopt;
    }
    std::string text;
    // With five others, three labels are shown and the rest counted, which ends the line in " + 2
    // + you".
    const std::size_t shown = std::min<std::size_t>(others.size(), 3);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& attendee = *others[i];
        if (i > 0) {
            text += ", ";
        }
        text += attendee.name && !attendee.name->empty() ? *attendee.name : attendee.email;
    }
    if (others.size() > 3) {
        text += " + " + std::to_string(others.size() - 3);
    }
    return text + " + you";
}

}  // namespace ruzovired::HaloCardText
