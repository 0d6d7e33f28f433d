/*
 * Words the meeting card: the title of an unplanned call, the main action, the relative start time
 * and the first-meeting sentence. These are functions of their arguments with no shared changing
 * state. The time text and the instant of its next change are computed separately but must use the
 * same limits and rounding, or a card that waits for that instant would wake at the wrong moment.
 * Small helpers clamp counts, trim names and fall back to the mailbox of an e-mail.
 */
#include "halo/cards/meeting/HaloMeetingCardTexts.h"

#include <cmath>
#include <cstdint>

#include "support/Text.h"

namespace ruzovired {

namespace {

// A whole count of a finite number of seconds or minutes; the ends of the range beyond it.
std::int64_t meetingCardWhole(double value) {
    // Converting a double outside the integer's range is undefined, so both ends are cut off just
    // inside it. The negated comparison also catches NaN, which ends up as INT64_MAX.
    if (!(value < 9.0e18)) {
        return INT64_MAX;
    }
    if (!(value > -9.0e18)) {
        return INT64_MIN;
    }
    return static_cast<std::int64_t>(value);
}

// The text without horizontal white space (spaces, tabs, no-break and other wide spaces) at its
// ends; line breaks stay.
std::string meetingCardTrimHorizontal(const std::string& text) {
    static const std::vector<std::string_view> blanks{
        " ",      "\t",     "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004",
        "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u202F", "\u205F", "\u3000"};
    std::string_view rest(text);
    bool trimmed = true;
    // Removing one kind of blank can uncover another that was already tried, so passes repeat
    // until one removes nothing. For a tab, a space and a name, the first pass takes the tab, the
    // second the space, and the third ends the loop.
    while (trimmed) {
        trimmed = false;
        for (const auto blank : blanks) {
            if (rest.starts_with(blank)) {
                rest.remove_prefix(blank.size());
                trimmed = true;
            }
            if (rest.ends_with(blank)) {
                rest.remove_suffix(blank.size());
                trimmed = true;
            }
        }
    }
    return std::string(rest);
}

// The first non-empty stretch of an e-mail between "@" signs.
std::string meetingCardMailbox(const std::string& email) {
    std::size_t at = 0;
    // The bound includes the size itself, so an e-mail ending in "@" gets one last, empty piece.
    // "@guest@host" skips the empty piece before the first sign and gives "guest"; a lone "@"
    // gives an empty string.
    while (at <= email.size()) {
        const auto end = email.find('@', at);
        const auto piece = email.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!piece.empty()) {
            return piece;
        }
        if (end == std::string::npos) {
            break;
        }
        at = end + 1;
    }
    return {};
}

std::string meetingCardPlatformName(ConferencingPlatform platform) {
    return std::string(displayName(platform));
}

}  // namespace

HaloNudge HaloMeetingCardTexts::offCalendarNudge(std::optional<ConferencingPlatform> platform) {
    HaloNudge nudge;
    nudge.title = platform ? "You're in a " + meetingCardPlatformName(*platform) + " call. Record it?"
                           : "You're in a call. Record it?";
    nudge.provider = platform;
    return nudge;
}

HaloMeetingCardTexts::Primary HaloMeetingCardTexts::primary(bool hasJoinLink, bool inCall,
                                                            std::optional<ConferencingPlatform> provider) {
    // Being in the call outranks the link: someone already there must not be sent to join again.
    if (inCall) {
        return {"Record", provider ? std::optional("In " + meetingCardPlatformName(*provider)) : std::nullopt,
                Icon::dot, false};
    }
    if (hasJoinLink) {
        return {"Join " + (provider ? meetingCardPlatformName(*provider) : std::string("call")), "& record",
                Icon::video, true};
    }
    return {"Record", provider ? std::optional(meetingCardPlatformName(*provider) + " call") : std::nullopt,
            Icon::dot, false};
}

std::string HaloMeetingCardTexts::recordOnlyTitle(std::optional<ConferencingPlatform> provider) {
    return "Record without opening " +
           (provider ? meetingCardPlatformName(*provider) : std::string("the link"));
}

// Rounds up before the start and down after it, so the text never claims less time left or more
// time gone than is true. 61 seconds reads "in 2m", 60 reads "in 60s", 0 down to just above -60
// reads "Starting now", and -60 reads "Started 1m ago".
HaloMeetingCardTexts::When HaloMeetingCardTexts::when(double s) {
    const bool due = s <= 60;
    if (s > 60) {
        return {"in " + std::to_string(meetingCardWhole(std::ceil(s / 60))) + "m", due};
    }
    if (s > 0) {
        return {"in " + std::to_string(meetingCardWhole(std::ceil(s))) + "s", due};
    }
    if (s > -60) {
        return {"Starting now", due};
    }
    const std::int64_t minutes = meetingCardWhole(std::floor(-s / 60));
    if (minutes < 60) {
        return {"Started " + std::to_string(minutes) + "m ago", due};
    }
    // Past an hour the minutes are split: 90 gives "Started 1h 30m ago", and 120 drops the empty
    // rest and gives "Started 2h ago".
    const auto hours = minutes / 60;
    const auto rest = minutes % 60;
    if (rest == 0) {
        return {"Started " + std::to_string(hours) + "h ago", due};
    }
    return {"Started " + std::to_string(hours) + "h " + std::to_string(rest) + "m ago", due};
}

HaloMeetingCardTexts::Instant HaloMeetingCardTexts::nextMetaChange(Instant after, Instant startsAt) {
    using Seconds = std::chrono::duration<double>;
    const double d = std::chrono::duration_cast<Seconds>(startsAt - after).count();
    const auto seconds = [](double count) {
        return std::chrono::duration_cast<Instant::duration>(Seconds(count));
    };
    // The minute text changes when the time left reaches the next lower whole minute. With 150
    // seconds left it reads "in 3m", and the result is 120 seconds before the start, where it
    // becomes "in 2m".
    if (d > 60) {
        return startsAt - seconds((std::ceil(d / 60) - 1) * 60);
    }
    // After the start the next higher whole minute counts: 150 seconds past reads "Started 2m
    // ago", and the result is 180 seconds past. Within a minute of the start the step below is one
    // second, which keeps the seconds count moving.
    if (d <= -60) {
        return startsAt + seconds((std::floor(-d / 60) + 1) * 60);
    }
    return after + std::chrono::seconds(1);
}

std::vector<HaloMeetingCardTexts::MenuEntry> HaloMeetingCardTexts::offCalendarMenu(
    std::function<void()> onSkip, std::function<void()> onOpenOrvik,
    std::function<void()> onNotificationSettings) {
    return {{"Not now", std::nullopt, std::move(onSkip), false},
            MenuEntry::separator(),
            {"Open Orvik", std::nullopt, std::move(onOpenOrvik), false},
            {"Notification settings\u2026", std::nullopt, std::move(onNotificationSettings), false}};
}

HaloMeetingCardTexts::FirstMeetingSentence HaloMeetingCardTexts::firstMeetingSentence(
    const std::optional<std::vector<RuzoviredMeeting::Attendee>>& attendees,
    const std::optional<std::string>& userEmail, const std::optional<std::string>& company) {
    const auto user = userEmail ? std::optional(lowercased(*userEmail)) : std::nullopt;
    const RuzoviredMeeting::Attendee* chosen = nullptr;
    if (attendees) {
        for (const auto& attendee : *attendees) {
            // Without a user e-mail nobody can be ruled out, so the first attendee is taken.
            if (!user || lowercased(attendee.email) != *user) {
                chosen = &attendee;
                break;
            }
        }
    }
    std::string tail;
    const std::string place = company ? meetingCardTrimHorizontal(*company) : std::string();
    if (!place.empty()) {
        tail = " at " + place;
    }
    tail += ". Nothing on file yet.";
    std::string name;
    if (chosen) {
        // A name of blanks only counts as no name and falls back to the mailbox. If that is empty
        // too, the sentence speaks of "these people", as it does when nobody was chosen.
        name = chosen->name ? meetingCardTrimHorizontal(*chosen->name) : std::string();
        if (name.empty()) {
            name = meetingCardMailbox(chosen->email);
        }
    }
    if (name.empty()) {
        return {"First meeting with these people", std::nullopt, tail};
    }
    return {"First meeting with ", name, tail};
}

}  // namespace ruzovired
