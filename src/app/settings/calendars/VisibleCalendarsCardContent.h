#pragma once

#include <optional>
#include <string>
#include <vector>

#include "settings/calendars/VisibleCalendarsModel.h"

namespace ruzovired {

// What the visible-calendars card shows for the model's values and the fold state: which body, the
// calendar rows in order with their looks, the fold toggle's title, and whether the Reset button
// and the footer show. A plain value, computed without a display.
struct VisibleCalendarsCardContent {
    enum class Body { placeholder, notConnected, failed, list };

    struct Row {
        VisibleCalendar calendar;
        // The one note under the name, and whether it wraps (the free/busy note does not).
        std::optional<std::string> note{};
        bool noteWraps = false;
        double dotOpacity = 1;
        bool nameMuted = false;
        bool showsSharing = false;
        bool switchOn = false;
        bool switchEnabled = true;
        // The confirmation sentence of a pending Team choice for this calendar.
        std::optional<std::string> strip{};

        bool operator==(const Row&) const = default;
    };

    static constexpr int kFoldsAbove = 5;
    static constexpr double kBusyOnlyDotOpacity = 0.45;

    Body body = Body::placeholder;
    std::vector<Row> rows{};
    std::optional<std::string> toggle{};
    bool showsReset = false;
    bool showsFooter = false;

    // `expanded` is the fold state shown: the user's choice, else the card's initial one.
    static VisibleCalendarsCardContent of(const VisibleCalendarsState& state,
                                          const std::optional<VisibleCalendarsModel::TeamConfirm>& confirming,
                                          bool expanded);
    // The look of one calendar's row, with the strip when the pending choice is for it.
    static Row rowOf(const VisibleCalendar& calendar,
                     const std::optional<VisibleCalendarsModel::TeamConfirm>& confirming);
    // Off or free/busy only: folded away while the list is folded.
    static bool folds(const VisibleCalendar& calendar) { return !calendar.visible || calendar.busyOnly; }

    bool operator==(const VisibleCalendarsCardContent&) const = default;
};

}  // namespace ruzovired
