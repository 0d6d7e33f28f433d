#pragma once

#include <optional>

#include "consent/ConsentOutcome.h"

namespace ruzovired {

// Whether the user still has to be asked about a meeting: settled with the stored answer, or ask.
class ConsentPrompt {
  public:
    static ConsentPrompt settled(ConsentOutcome outcome) { return ConsentPrompt(outcome); }
    static ConsentPrompt ask() { return ConsentPrompt(std::nullopt); }

    bool isAsk() const { return !outcome_.has_value(); }
    // The settled answer; nothing for ask.
    std::optional<ConsentOutcome> outcome() const { return outcome_; }

    bool operator==(const ConsentPrompt&) const = default;

  private:
    explicit ConsentPrompt(std::optional<ConsentOutcome> outcome) : outcome_(outcome) {}

    std::optional<ConsentOutcome> outcome_;
};

}  // namespace ruzovired
