#pragma once

#include <cstddef>
#include <functional>

namespace ruzovired {

// What to do about onboarding at launch and after pairing.
struct FirstRunDecision {
    enum class Kind { none, markComplete, presentOnboarding };
    // When the question is asked.
    enum class Moment { launch, pairing };

    Kind kind = Kind::none;

    static FirstRunDecision none() { return {Kind::none}; }
    static FirstRunDecision markComplete() { return {Kind::markComplete}; }
    static FirstRunDecision presentOnboarding() { return {Kind::presentOnboarding}; }

    // A computer that is paired or holds recordings is never sent through onboarding: at launch it
    // is marked complete instead.
    static FirstRunDecision decide(bool isComplete, Moment moment, bool isPaired, bool hasRecordings);

    bool operator==(const FirstRunDecision&) const = default;
};

}  // namespace ruzovired

template <>
struct std::hash<ruzovired::FirstRunDecision> {
    std::size_t operator()(const ruzovired::FirstRunDecision& decision) const noexcept {
        return std::hash<ruzovired::FirstRunDecision::Kind>{}(decision.kind);
    }
};
