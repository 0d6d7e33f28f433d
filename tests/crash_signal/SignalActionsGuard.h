#pragma once

#include <array>
#include <csignal>

namespace ruzovired::testing {

// Keeps the actions of the fatal signals and puts them back on destruction, so that a test may
// install or run the crash handlers inside the test process without leaving them behind.
class SignalActionsGuard {
  public:
    static constexpr std::array<int, 6> signals{SIGTRAP, SIGILL, SIGSEGV, SIGBUS, SIGFPE, SIGABRT};

    SignalActionsGuard() {
        for (std::size_t i = 0; i < signals.size(); ++i) {
            ::sigaction(signals[i], nullptr, &saved_[i]);
        }
    }
    ~SignalActionsGuard() {
        for (std::size_t i = 0; i < signals.size(); ++i) {
            ::sigaction(signals[i], &saved_[i], nullptr);
        }
    }
    SignalActionsGuard(const SignalActionsGuard&) = delete;
    SignalActionsGuard& operator=(const SignalActionsGuard&) = delete;

  private:
    std::array<struct sigaction, signals.size()> saved_{};
};

}  // namespace ruzovired::testing
