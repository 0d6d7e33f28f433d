#pragma once

#include <cstdint>
#include <set>
#include <variant>
#include <vector>

#include "library/LibraryCutoffPlan.h"
#include "support/Uuid.h"

namespace ruzovired {

// What the recordings list is doing: browsing, choosing recordings, or waiting for one of the three
// deletions to be confirmed. A plain value, equal when case and payload are.
struct LibraryMode {
    struct Browsing {
        bool operator==(const Browsing&) const = default;
    };
    struct Selecting {
        std::set<Uuid> ids;
        bool operator==(const Selecting&) const = default;
    };
    struct ConfirmingDelete {
        std::vector<Uuid> ids;
        std::int64_t bytes = 0;
        bool operator==(const ConfirmingDelete&) const = default;
    };
    struct ConfirmingTranscriptDelete {
        Uuid id;
        std::int64_t bytes = 0;
        bool operator==(const ConfirmingTranscriptDelete&) const = default;
    };
    struct ChoosingCutoff {
        LibraryCutoffPlan plan;
        bool operator==(const ChoosingCutoff&) const = default;
    };

    std::variant<Selecting, ConfirmingDelete, ConfirmingTranscriptDelete, ChoosingCutoff, Browsing> value =
        Browsing{};

    bool operator==(const LibraryMode&) const = default;
};

}  // namespace ruzovired
