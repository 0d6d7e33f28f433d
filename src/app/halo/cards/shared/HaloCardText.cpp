#include "halo/cards/shared/HaloCardText.h"

#include <cmath>
#include <cstdint>

#include "library/LibraryFormat.h"
#include "notifications/rows/ZoneCalendar.h"

namespace ruzovired::HaloCardText {

std::string countdownText(double secondsUntilStart) {
    const double minutes = std::ceil(secondsUntilStart / 60);
    // A distance no meeting has (not finite, or beyond any count) reads as the nearest end.
    std::int64_t shown = 1;
    if (minutes >= 2) {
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
    const std::optional<std::vector<RuzoviredMeeting::Attendee>>& attendees) {
    if (!attendees || attendees->empty()) {
        return std::nullopt;
    }
    std::string text;
    const std::size_t shown = std::min<std::size_t>(attendees->size(), 3);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& attendee = (*attendees)[i];
        if (i > 0) {
            text += ", ";
        }
        text += attendee.name && !attendee.name->empty() ? *attendee.name : attendee.email;
    }
    if (attendees->size() > 3) {
        text += " + " + std::to_string(attendees->size() - 3);
    }
    return text + " + you";
}

}  // namespace ruzovired::HaloCardText
