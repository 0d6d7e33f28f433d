#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "notifications/rows/UpcomingMeetingRow.h"
#include "notifications/rows/ZoneCalendar.h"

namespace ruzovired {

// The status menu's meeting list: the next meeting and the rows of today and tomorrow, built from
// the upcoming rows by the menu bar. Plain values.
struct HaloMenuMeetings {
    using Instant = std::chrono::system_clock::time_point;

    struct Item {
        std::string id{};
        std::string title{};
        std::string subtitle{};
        std::optional<std::string> badge{};
        bool isSkipped = false;
        bool isRecorded = false;
        bool offersRecord = false;
        bool offersSkip = false;
        bool isPromoted = false;
        bool operator==(const Item&) const = default;
    };
    struct Next {
        Item item{};
        std::optional<Instant> startsAt{};
        std::string detail{};
        std::optional<Instant> endsAt{};
        bool operator==(const Next&) const = default;
    };
    struct Sections {
        std::optional<Next> next{};
        std::vector<Item> today{};
        std::vector<Item> tomorrow{};
        bool operator==(const Sections&) const = default;
        // The meeting rows the menu shows: today's, tomorrow's and the next one.
        std::size_t rowCount() const { return today.size() + tomorrow.size() + (next ? 1 : 0); }
        bool isEmpty() const { return rowCount() == 0; }
    };
    // What the sections are built from; `platforms` maps a meeting to its conferencing app's name.
    struct Request {
        std::vector<UpcomingMeetingRow> rows{};
        Instant now{};
        std::optional<std::string> recordingMeetingId{};
        std::optional<std::string> promotedMeetingId{};
        bool canRecord = false;
        std::map<std::string, std::string> platforms{};
    };
    // Pure: the menu bar's layout of the rows in the user's calendar.
    using Build = std::function<Sections(const Request&)>;

    // Today's and tomorrow's rows by their start in `calendar`; the next is the first of today's
    // rows neither skipped nor recorded that has not ended (an end-less meeting lasts an hour).
    static Sections sections(const Request& request, const ZoneCalendar& calendar);
    // `sections` in the session's calendar, as the model's hook.
    static Build build();
    // "45m", "2h", "1h 5m".
    static std::string hoursAndMinutes(std::int64_t minutes);
    // "Starts in 1h 5m" ahead, "Started 10m ago" after.
    static std::string startsLine(Instant startsAt, Instant now);
    // The next card's live line: the card's wording from two minutes ahead until the end.
    static std::string startsLine(Instant startsAt, std::optional<Instant> endsAt, Instant now);
};

}  // namespace ruzovired
