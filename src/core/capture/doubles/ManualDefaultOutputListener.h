#pragma once

#include <exception>
#include <functional>
#include <mutex>

#include "capture/DefaultOutputListening.h"

namespace ruzovired {

// Test double driven by hand: counts starts and stops, can fail its start, and calls the stored
// callback on fire().
class ManualDefaultOutputListener final : public DefaultOutputListening {
  public:
    void startListening(std::function<void()> onChange) override;
    void stopListening() override;

    // The error the following starts throw (after counting); null: they succeed.
    void failStartWith(std::exception_ptr error);
    void fire();
    int starts() const;
    int stops() const;
    bool isListening() const;

  private:
    mutable std::mutex mutex_;
    std::function<void()> onChange_;
    std::exception_ptr startError_;
    int starts_ = 0;
    int stops_ = 0;
};

}  // namespace ruzovired
