#pragma once

#include <string>
#include <variant>

#include "updates/UpdateCandidate.h"

namespace ruzovired {

// How one look at the update feed ended: a newer build for this machine, none, or a failure with
// its description.
struct UpdateCheckOutcome {
    struct Found {
        UpdateCandidate candidate;
        bool operator==(const Found&) const = default;
    };
    struct NotFound {
        bool operator==(const NotFound&) const = default;
    };
    struct Failed {
        std::string detail;
        bool operator==(const Failed&) const = default;
    };
    std::variant<Found, NotFound, Failed> result;

    bool operator==(const UpdateCheckOutcome&) const = default;
};

}  // namespace ruzovired
