#pragma once

#include <mutex>
#include <stop_token>

namespace ruzovired {

// Lets one drain of a feed run at a time and, once shut down, none at all. Safe from any thread; its
// lock is held only inside its own calls, never while a drain works.
class FeedDrainGate {
  public:
    // Runs the drain unless the gate is shut down (`Outcome::shutDown()`) or another drain is running
    // (`Outcome::alreadyDraining()`); the gate is free again however the drain ends.
    template <class Outcome, class Drain>
    Outcome run(Drain drain) {
        {
            const std::lock_guard guard(mutex_);
            if (stopped_) {
                return Outcome::shutDown();
            }
            if (draining_) {
                return Outcome::alreadyDraining();
            }
            draining_ = true;
        }
        const Leaving leaving(*this);
        return drain();
    }

    // Final: later drains return shutDown; a running one sees it at its next check.
    void shutDown();
    // Whether a drain should stop at its next check: its caller asked, or the gate is shut down.
    bool shouldStop(const std::stop_token& stop) const;

  private:
    class Leaving {
      public:
        explicit Leaving(FeedDrainGate& gate) : gate_(gate) {}
        ~Leaving();
        Leaving(const Leaving&) = delete;
        Leaving& operator=(const Leaving&) = delete;

      private:
        FeedDrainGate& gate_;
    };

    mutable std::mutex mutex_;
    bool draining_ = false;
    bool stopped_ = false;
};

}  // namespace ruzovired
