#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "halo/cards/HaloAnswers.h"
#include "halo/cards/meeting/HaloMeetingCardTexts.h"
#include "notifications/rows/ZoneCalendar.h"

namespace ruzovired {

class HaloSurface;

// What one show of the meeting card holds and decides, without a display: the meeting, whether it
// is an unplanned call, the phase below the row, the fixed instant of a still render, and the forced
// states of snapshots; from them the main action, the menu, the time line, when the brief and the
// close button show, and the spoken labels. A plain value; built on the main thread.
struct HaloMeetingCardContent {
    using Instant = std::chrono::system_clock::time_point;
    using Texts = HaloMeetingCardTexts;

    // The time line for one instant: the range and " · " (empty without a start), then the relative
    // time, emphasised when due. Not shown on an unplanned call's card unless it names the platform.
    struct MetaLine {
        bool shown = false;
        std::string prefix;
        std::string time;
        bool due = false;

        std::string text() const { return prefix + time; }
        bool operator==(const MetaLine&) const = default;
    };

    HaloNudge nudge{};
    bool offCalendar = false;
    bool callDuringMeeting = false;
    ZoneCalendar calendar;
    // A still render's instant; the line then never changes.
    std::optional<Instant> now{};
    bool forceHover = false;
    Texts::Phase phase = Texts::Pending{};
    bool forceBrief = false;
    bool briefLoading = false;

    // The card a surface shows, in the calendar; nothing for a surface that is not a meeting card.
    static std::optional<HaloMeetingCardContent> of(const HaloSurface& surface, ZoneCalendar calendar);

    bool isPending() const { return std::holds_alternative<Texts::Pending>(phase); }
    // The split button's action: "Record now" / "Record" on an unplanned call, else `primary`.
    Texts::Primary primary() const;
    // The chevron menu's rows, bound to the answers (an empty answer does nothing).
    std::vector<Texts::MenuEntry> menuEntries(const HaloAnswers& answers) const;
    // A stored brief, or a first meeting with someone on the attendee list.
    bool hasBriefContent() const;
    // What the dwell is told the card has: pending, on the calendar, with content.
    bool dwellHasBrief() const;
    bool showsBrief(bool dwellOpen) const;
    bool showsCloseButton(bool hovered) const;
    MetaLine metaLine(Instant at) const;
    // The count on the right of a countdown.
    std::optional<std::int64_t> countdownRemaining() const;
    // The split button's spoken label.
    std::string primaryLabel() const;
};

}  // namespace ruzovired
