#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library/LibraryRow.h"

namespace ruzovired {

class ZoneCalendar;

// Every recording on this computer at one moment, newest first, with the storage warning threshold
// then in force. A plain value; the totals and texts are computed on each read.
struct LibrarySnapshot {
    std::vector<LibraryRow> rows{};
    std::int64_t warningThresholdBytes = 0;

    std::int64_t totalBytes() const;
    std::string totalText() const;
    std::string thresholdText() const;
    // Strictly above the threshold.
    bool isOverThreshold() const;
    bool isEmpty() const { return rows.empty(); }
    // "1 recording", "0 recordings".
    std::string countText() const;
    // The earliest creation day, "3 Mar 2026"; nothing when no row has one.
    std::optional<std::string> oldestText(const ZoneCalendar& calendar) const;
    // "3 recordings · oldest 3 Mar 2026", or the count alone.
    std::string countLine(const ZoneCalendar& calendar) const;
    // The total over the threshold, at most 1; 0 for a threshold below 1.
    double thresholdFraction() const;

    bool operator==(const LibrarySnapshot&) const = default;
};

}  // namespace ruzovired
