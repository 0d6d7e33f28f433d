#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "menubar/MenuBarStatusLabel.h"
#include "model/MenuBarState.h"
#include "notifications/rows/UpcomingMeetingRow.h"
#include "notifications/rows/ZoneCalendar.h"

namespace ruzovired {

// What the status item shows: the state's mark and at most one line (the next meeting of the day,
// a meeting about to start or running, "Call detected", or the automatic-stop countdown). Never an
// elapsed recording time. The decision is pure and runs on any thread.
struct StatusItemLabel {
    using Instant = std::chrono::system_clock::time_point;
    using Upcoming = MenuBarStatusLabel::Upcoming;

    MenuBarState state = MenuBarState::idle;
    std::optional<Upcoming> upcoming;
    bool operator==(const StatusItemLabel&) const = default;

    // Everything the decision reads at one moment.
    struct Facts {
        MenuBarState state = MenuBarState::idle;
        // The rows of a checked list; nothing before the first check.
        std::optional<std::vector<UpcomingMeetingRow>> rows;
        // The Halo offers to record, or asks consent for, an unplanned call.
        bool callOffered = false;
        std::optional<Instant> autoStopDeadline;
        std::optional<std::string> recordingMeetingId;
        bool sessionRunning = false;
        // The meeting clock (skewed like the server's) and the plain one for the countdown.
        Instant meetingNow{};
        Instant plainNow{};
    };

    static StatusItemLabel decide(const Facts& facts, const ZoneCalendar& calendar);
    // "Stopped · Undo 7s", counting every second.
    static Upcoming autoStopLabel(Instant deadline, Instant now);
    // The tray's tooltip: the line, else the state's headline; "&", "<" and ">" escaped for trays
    // that read markup.
    std::string tooltip() const;
};

}  // namespace ruzovired
