#pragma once

#include <array>
#include <chrono>
#include <string_view>
#include <utility>

#include "support/RawValue.h"

namespace ruzovired {

class ZoneCalendar;

// The ages offered for deleting old recordings, in the order they are offered.
enum class LibraryCutoff { days30, days90, months6, year1 };

template <>
struct RawValues<LibraryCutoff> {
    static constexpr auto entries = std::to_array<std::pair<LibraryCutoff, std::string_view>>({
        {LibraryCutoff::days30, "days30"},
        {LibraryCutoff::days90, "days90"},
        {LibraryCutoff::months6, "months6"},
        {LibraryCutoff::year1, "year1"},
    });
};

inline constexpr std::array<LibraryCutoff, 4> allLibraryCutoffs{LibraryCutoff::days30, LibraryCutoff::days90,
                                                                LibraryCutoff::months6, LibraryCutoff::year1};

// "30 days", "90 days", "6 months", "1 year".
std::string_view cutoffLabel(LibraryCutoff cutoff);

// The instant before which recordings are older than the cut-off: `now` minus its days, months or
// year in the calendar, the day clamped to a shorter month's last. Pure, any thread.
std::chrono::system_clock::time_point cutoffDate(LibraryCutoff cutoff,
                                                 std::chrono::system_clock::time_point now,
                                                 const ZoneCalendar& calendar);

}  // namespace ruzovired
