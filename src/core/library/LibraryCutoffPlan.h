#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "library/LibraryCutoff.h"
#include "support/Uuid.h"

namespace ruzovired {

// The recordings an age cut-off would delete, planned before the user confirms: those created
// before `anchoredAt`, in list order, and the bytes they take.
struct LibraryCutoffPlan {
    LibraryCutoff cutoff = LibraryCutoff::days30;
    std::chrono::system_clock::time_point anchoredAt{};
    std::vector<Uuid> ids{};
    std::int64_t bytes = 0;

    std::int64_t count() const { return static_cast<std::int64_t>(ids.size()); }

    bool operator==(const LibraryCutoffPlan&) const = default;
};

}  // namespace ruzovired
