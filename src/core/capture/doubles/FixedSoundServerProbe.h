#pragma once

#include <atomic>

#include "capture/permissions/SoundServerProbe.h"

namespace ruzovired {

// Test double: a settable answer and a count of the questions.
class FixedSoundServerProbe final : public SoundServerProbe {
  public:
    explicit FixedSoundServerProbe(bool reachable) : reachable_(reachable) {}

    bool isReachable() override {
        ++asked_;
        return reachable_.load();
    }
    void setReachable(bool reachable) { reachable_.store(reachable); }
    int asked() const { return asked_.load(); }

  private:
    std::atomic<bool> reachable_;
    std::atomic<int> asked_{0};
};

}  // namespace ruzovired
