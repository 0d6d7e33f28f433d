#pragma once

#include <functional>
#include <mutex>
#include <utility>

#include "capture/DefaultInputListening.h"
#include "capture/MicConfigurationChangeListening.h"

namespace ruzovired {

// Test double of a change listener: counts starts and stops, keeps the latest handler until stop,
// and calls it when the test fires.
template <class Listening>
class FakeChangeListener final : public Listening {
  public:
    void startListening(std::function<void()> onChange) override {
        std::lock_guard lock(mutex_);
        ++starts_;
        handler_ = std::move(onChange);
    }
    void stopListening() override {
        std::lock_guard lock(mutex_);
        ++stops_;
        handler_ = nullptr;
    }

    // Calls the installed handler, if any, outside the lock.
    void fire() {
        std::function<void()> handler;
        {
            std::lock_guard lock(mutex_);
            handler = handler_;
        }
        if (handler) {
            handler();
        }
    }
    bool hasHandler() const {
        std::lock_guard lock(mutex_);
        return static_cast<bool>(handler_);
    }
    int starts() const {
        std::lock_guard lock(mutex_);
        return starts_;
    }
    int stops() const {
        std::lock_guard lock(mutex_);
        return stops_;
    }

  private:
    mutable std::mutex mutex_;
    std::function<void()> handler_;
    int starts_ = 0;
    int stops_ = 0;
};

using FakeMicConfigurationChangeListener = FakeChangeListener<MicConfigurationChangeListening>;
using FakeDefaultInputListener = FakeChangeListener<DefaultInputListening>;

}  // namespace ruzovired
