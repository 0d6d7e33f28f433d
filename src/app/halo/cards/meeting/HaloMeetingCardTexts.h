#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "halo/cards/shared/Emphasis.h"
#include "halo/surface/HaloCallConsent.h"
#include "halo/surface/HaloConsent.h"
#include "halo/surface/HaloCountdown.h"
#include "halo/surface/HaloNudge.h"
#include "meetings/RuzoviredMeeting.h"
#include "meetings/calls/ConferencingPlatform.h"

namespace ruzovired {

// What the meeting card says, as plain values and pure functions: its phases, its main action, the
// relative time of the start and when that text changes, the chevron menu's rows, the brief's
// first-meeting sentence. The card view inherits them, and the status menu and the model read them
// from it. Fixed English; safe on any thread.
struct HaloMeetingCardTexts {
    using Instant = std::chrono::system_clock::time_point;

    // The card waiting for the user (a nudge or a call offer).
    struct Pending {
        bool operator==(const Pending&) const = default;
    };
    // What shows below the card's row.
    using Phase = std::variant<HaloConsent, HaloCountdown, HaloCallConsent, Pending>;

    // The glyph of the main action: a camera when it joins, else a record dot.
    enum class Icon { video, dot };

    struct Primary {
        std::string title;
        std::optional<std::string> detail;
        Icon icon = Icon::dot;
        // Opens the meeting's application or link, then records.
        bool joins = false;

        bool operator==(const Primary&) const = default;
    };

    // A start relative to now: "in 5m", "Starting now", "Started 3m ago".
    struct When {
        std::string text;
        // A minute or less away, or past.
        bool isDue = false;

        bool operator==(const When&) const = default;
    };

    // The card's actions as the status menu mirrors them.
    struct MenuBarEntry {
        enum class Kind { primary, recordWithoutJoining, dontRecord, showCardAgain };
        Kind kind = Kind::dontRecord;
        // The title of the first two kinds.
        std::string title;

        bool operator==(const MenuBarEntry&) const = default;
    };

    // One row of the chevron menu.
    struct MenuEntry {
        std::string title;
        std::optional<std::string> subtitle;
        std::function<void()> perform;
        bool isSeparator = false;

        static MenuEntry separator() {
            return {"", std::nullopt, [] {}, true};
        }
    };

    // "First meeting with " + person (semibold) + tail, or "First meeting with these people" + tail.
    struct FirstMeetingSentence {
        std::string lead;
        std::optional<std::string> person;
        std::string tail;

        bool operator==(const FirstMeetingSentence&) const = default;
        std::string text() const { return lead + person.value_or("") + tail; }
    };

    // The card value of an unplanned call: its question as the title, every other field empty.
    static HaloNudge offCalendarNudge(std::optional<ConferencingPlatform> platform);
    // In a call records in place; a join link joins; otherwise records.
    static Primary primary(bool hasJoinLink, bool inCall, std::optional<ConferencingPlatform> provider);
    // "Record without opening Zoom" / "... the link".
    static std::string recordOnlyTitle(std::optional<ConferencingPlatform> provider);
    // Seconds before the start (negative after it).
    static When when(double secondsUntilStart);
    // The next instant after `after` at which `when` of the start reads differently.
    static Instant nextMetaChange(Instant after, Instant startsAt);
    // "Not now", separator, "Open Orvik", "Notification settings…".
    static std::vector<MenuEntry> offCalendarMenu(std::function<void()> onSkip,
                                                  std::function<void()> onOpenOrvik,
                                                  std::function<void()> onNotificationSettings);
    // The first attendee who is not the user (e-mails compared ignoring case), named by the trimmed
    // name, else the e-mail's part before "@"; " at " + company when one is given.
    static FirstMeetingSentence firstMeetingSentence(
        const std::optional<std::vector<RuzoviredMeeting::Attendee>>& attendees,
        const std::optional<std::string>& userEmail, const std::optional<std::string>& company);
    // Bold and link text of a short markdown text (see `ruzovired::emphasised`).
    static EmphasisedText emphasised(std::string_view markdown) { return ruzovired::emphasised(markdown); }
};

}  // namespace ruzovired
