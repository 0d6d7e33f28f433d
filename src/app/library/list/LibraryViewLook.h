#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "library/LibraryMode.h"
#include "library/LibrarySnapshot.h"
#include "library/rows/LibraryRowLook.h"
#include "notifications/rows/ZoneCalendar.h"

namespace ruzovired {

// What the recordings list shows for its inputs: the empty state or the rows, the storage banner,
// the bulk bar and its texts, each row's flags, the dimming under a confirmation and the footer.
// Decided by pure rules over plain values; usable without a display.
struct LibraryViewLook {
    struct Inputs {
        LibrarySnapshot snapshot;
        // Formats the footer's oldest date.
        ZoneCalendar calendar = ZoneCalendar::current();
        LibraryMode mode;
        std::optional<Uuid> playingId;
        bool scrollsRows = true;
        bool fillsWidth = false;
        bool showsMeetingsFooter = false;
        std::set<Uuid> retryingIds;
    };

    struct BulkBar {
        std::string summary;
        std::string deleteTitle;
        bool deleteEnabled = false;
        std::vector<Uuid> ids;
        bool operator==(const BulkBar&) const = default;
    };

    static constexpr int kFixedWidth = 600;
    static constexpr double kDimmedOpacity = 0.4;

    bool showsEmptyState = false;
    bool showsBanner = false;
    std::string bannerText;
    std::optional<BulkBar> bulkBar;
    double contentOpacity = 1;
    std::optional<std::string> footerSummary;
    // "Oldest " and the date, when the footer shows and some row has a date.
    std::optional<std::string> footerOldest;

    static LibraryViewLook of(const Inputs& inputs);
    // The total on-disk size of the snapshot's rows with these ids; ids not in it add nothing.
    static std::int64_t bytesOf(const LibrarySnapshot& snapshot, const std::set<Uuid>& ids);
    // The mode after a row's selection box is clicked; nothing outside selection.
    static std::optional<LibraryMode> toggled(const LibraryMode& mode, const Uuid& id);
    // What one row is told by the list.
    static LibraryRowLook::Inputs rowInputs(const LibraryRow& row, const Inputs& inputs);

    bool operator==(const LibraryViewLook&) const = default;
};

}  // namespace ruzovired
