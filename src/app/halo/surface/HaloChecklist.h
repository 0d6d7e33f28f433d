#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "halo/surface/HaloNudge.h"
#include "meetings/feed/Whisper.h"

namespace ruzovired {

// The open items of a meeting: its card with the items marked done, snoozed or being sent. A plain
// value; `done` and `snoozed` compare as sets.
struct HaloChecklist {
    // Orders references so they can be kept in sets.
    struct RefOrder {
        bool operator()(const Whisper::Ref& left, const Whisper::Ref& right) const {
            return std::tie(left.kind, left.id) < std::tie(right.kind, right.id);
        }
    };
    using Refs = std::set<Whisper::Ref, RefOrder>;

    // One row of the open-items card.
    struct Row {
        Whisper whisper;
        bool isDone = false;
        bool isInFlight = false;
        std::optional<std::string> link{};

        bool operator==(const Row&) const = default;
    };

    HaloNudge nudge;
    Refs done{};
    Refs snoozed{};
    // The item whose action is being sent.
    std::optional<Whisper::Ref> inFlight{};
    bool showsError = false;

    // The larger of the card's open-item count and its number of items, less the items done or
    // snoozed (references that name no item of the card count for nothing); never below 0.
    std::int64_t openCount() const;
    // A row for each item not snoozed, in order, every row with the card's link.
    std::vector<Row> rows() const;
    // The whispers not snoozed, in their order.
    static std::vector<Whisper> visibleRows(const std::vector<Whisper>& whispers, const Refs& snoozed);

    bool operator==(const HaloChecklist&) const = default;
};

}  // namespace ruzovired
