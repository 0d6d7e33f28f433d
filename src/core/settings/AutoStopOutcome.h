#pragma once

#include <variant>

namespace ruzovired {

// How an automatic stop settled: the recording was stopped (kept tells whether the store holds it
// as finalized), or the user undid it and capture resumed.
struct AutoStopOutcome {
    struct Finalized {
        bool kept = false;
        bool operator==(const Finalized&) const = default;
    };
    struct Undone {
        bool operator==(const Undone&) const = default;
    };

    std::variant<Finalized, Undone> value;

    static AutoStopOutcome finalized(bool kept) { return {Finalized{kept}}; }
    static AutoStopOutcome undone() { return {Undone{}}; }

    bool operator==(const AutoStopOutcome&) const = default;
};

}  // namespace ruzovired
