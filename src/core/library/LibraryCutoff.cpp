/*
 * Turns an age choice into its button text and into the instant that separates old recordings from
 * newer ones. The subtraction goes through LibraryFormat's calendar arithmetic, so both day and
 * month choices follow the user's zone.
 */
#include "library/LibraryCutoff.h"

#include "library/LibraryFormat.h"

namespace ruzovired {

std::string_view cutoffLabel(LibraryCutoff cutoff) {
    switch (cutoff) {
        case LibraryCutoff::days30:
            return "30 days";
        case LibraryCutoff::days90:
            return "90 days";
        case LibraryCutoff::months6:
            return "6 months";
        case LibraryCutoff::year1:
            return "1 year";
    }
    return {};
}

std::chrono::system_clock::time_point cutoffDate(LibraryCutoff cutoff,
                                                 std::chrono::system_clock::time_point now,
                                                 const ZoneCalendar& calendar) {
    switch (cutoff) {
        case LibraryCutoff::days30:
            return LibraryFormat::addingDays(now, -30, calendar);
        case LibraryCutoff::days90:
            return LibraryFormat::addingDays(now, -90, calendar);
        case LibraryCutoff::months6:
            return LibraryFormat::addingMonths(now, -6, calendar);
        case LibraryCutoff::year1:
            return LibraryFormat::addingMonths(now, -12, calendar);
    }
    // Reached only by a value outside the four cases: no instant lies before the earliest
    // representable one, so nothing counts as older.
    return std::chrono::system_clock::time_point::min();
}

}  // namespace ruzovired
