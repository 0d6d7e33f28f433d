#pragma once

#include <pthread.h>
#include <signal.h>

#include <initializer_list>

namespace ruzovired::testing {

// The signals that end a server program, SIGTERM and SIGINT, and any other the program answers
// itself, blocked from construction on in the calling thread and in every thread it starts later,
// so that they reach wait() alone. Make it first thing in main, before any thread.
class EndingSignals {
  public:
    explicit EndingSignals(std::initializer_list<int> alsoAnswered = {}) {
        sigemptyset(&set_);
        sigaddset(&set_, SIGTERM);
        sigaddset(&set_, SIGINT);
        for (const int signal : alsoAnswered)
            sigaddset(&set_, signal);
        pthread_sigmask(SIG_BLOCK, &set_, nullptr);
    }

    // Blocks until one of the signals arrives; returns it.
    int wait() const {
        int signal = 0;
        sigwait(&set_, &signal);
        return signal;
    }

  private:
    sigset_t set_{};
};

}  // namespace ruzovired::testing
