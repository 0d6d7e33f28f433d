#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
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

    StatusItemLabel(MenuBarState state = MenuBarState::idle, std::optional<Upcoming> upcoming = std::nullopt,
                    bool signedIn = true)
        : state(state), upcoming(std::move(upcoming)), signedIn(signedIn) {}

    MenuBarState state = MenuBarState::idle;
    std::optional<Upcoming> upcoming;
    // Signed out, the item says so where it would otherwise give the state's headline, as the
    // menu's status block does.
    bool signedIn = true;
    bool operator==(const StatusItemLabel&) const = default;

    // Everything the decision reads at one moment.
    struct Facts {
        MenuBarState state = MenuBarState::idle;
        bool signedIn = true;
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
    // The tray's tooltip: the line, else the headline ("Not signed in" while signed out); "&", "<"
    // and ">" escaped for trays that read markup. A line that counts seconds gives its tooltip in
    // whole minutes ("in 1m") or without its count ("Stopped · Undo"): a tray redraws a shown
    // tooltip on every change, and some keep a stale one up long after the pointer left.
    std::string tooltip() const;
};

}  // namespace ruzovired
