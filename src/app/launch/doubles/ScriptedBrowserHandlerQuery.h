#pragma once

#include <string>
#include <vector>

#include "launch/BrowserHandlerQuery.h"

namespace ruzovired {

// Test double: answers every question with `answer`, on the loop's next turn as the seam promises,
// and keeps the schemes it was asked about, in order. Main thread only, like the seam; it must outlive
// its answers.
class ScriptedBrowserHandlerQuery final : public BrowserHandlerQuery {
  public:
    explicit ScriptedBrowserHandlerQuery(Answer answer) : answer_(answer) {}

    void ask(const std::string& scheme, Answered answered) override;

    const std::vector<std::string>& asked() const { return asked_; }
    // Answers delivered, each counted once the caller has had it.
    int answered() const { return answered_; }

  private:
    Answer answer_;
    std::vector<std::string> asked_;
    int answered_ = 0;
};

}  // namespace ruzovired
