/*
 * Derives the storage figures and header texts of a recordings list from its rows and its warning
 * threshold. Each figure is worked out anew from the rows, so changing them needs no refresh step,
 * but every call that needs the total or the oldest day walks the whole list.
 */
#include "library/LibrarySnapshot.h"

#include <algorithm>

#include "library/LibraryFormat.h"
#include "notifications/rows/ZoneCalendar.h"
#include "support/DateFormat.h"

namespace ruzovired {

std::int64_t LibrarySnapshot::totalBytes() const {
    std::int64_t total = 0;
    for (const auto& row : rows) {
        total += row.onDiskBytes;
    }
    return total;
}

std::string LibrarySnapshot::totalText() const {
    return LibraryFormat::size(totalBytes());
}

std::string LibrarySnapshot::thresholdText() const {
    return LibraryFormat::size(warningThresholdBytes);
}

bool LibrarySnapshot::isOverThreshold() const {
    return totalBytes() > warningThresholdBytes;
}

std::string LibrarySnapshot::countText() const {
    return std::to_string(rows.size()) + (rows.size() == 1 ? " recording" : " recordings");
}

std::optional<std::string> LibrarySnapshot::oldestText(const ZoneCalendar& calendar) const {
    std::optional<LibraryRow::Instant> oldest;
    for (const auto& row : rows) {
        // Rows without a creation time are skipped, and the search does not rely on the rows being
        // sorted.
        if (row.createdAt && (!oldest || *row.createdAt < *oldest)) {
            oldest = row.createdAt;
        }
    }
    if (!oldest) {
        return std::nullopt;
    }
    static const DateFormat format("d MMM yyyy");
    return format.format(calendar.wall(*oldest));
}

std::string LibrarySnapshot::countLine(const ZoneCalendar& calendar) const {
    if (const auto oldest = oldestText(calendar)) {
        return countText() + " \u00b7 oldest " + *oldest;
    }
    return countText();
}

double LibrarySnapshot::thresholdFraction() const {
    // Keeps the division below from meeting a zero or negative threshold. Otherwise 5 GB against
    // 40 GB gives 0.125, and 50 GB against 40 GB is capped at 1.
    if (warningThresholdBytes <= 0) {
        return 0;
    }
    return std::min(1.0, static_cast<double>(totalBytes()) / static_cast<double>(warningThresholdBytes));
}

}  // namespace ruzovired
