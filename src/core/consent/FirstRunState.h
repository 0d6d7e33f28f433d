#pragma once

#include <functional>
#include <string_view>

namespace ruzovired {

class UserDefaults;

// Whether onboarding was completed on this computer, kept in the preferences; an absent flag means
// not complete.
class FirstRunState {
  public:
    static constexpr std::string_view key = "ai.brenvale.ruzovired.firstRunCompleted";

    explicit FirstRunState(UserDefaults& defaults) : defaults_(defaults) {}

    bool isComplete() const;
    void markComplete();
    // Makes onboarding due again.
    void reset();

  private:
    std::reference_wrapper<UserDefaults> defaults_;
};

}  // namespace ruzovired
