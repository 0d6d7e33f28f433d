#pragma once

#include <memory>

#include "capture/MicConfigurationChangeListening.h"
#include "support/OwnedSerialQueue.h"

namespace ruzovired {

class PulseMicInput;

// Reports the microphone stream's moves, suspensions, failures and kills. The sound server's thread
// only notes them: the handler runs on this listener's own queue.
class PulseMicConfigurationChangeListener final : public MicConfigurationChangeListening {
  public:
    explicit PulseMicConfigurationChangeListener(std::shared_ptr<PulseMicInput> input);
    ~PulseMicConfigurationChangeListener() override;
    PulseMicConfigurationChangeListener(const PulseMicConfigurationChangeListener&) = delete;
    PulseMicConfigurationChangeListener& operator=(const PulseMicConfigurationChangeListener&) = delete;

    void startListening(std::function<void()> onChange) override;
    void stopListening() override;

  private:
    std::shared_ptr<PulseMicInput> input_;
    OwnedSerialQueue queue_;
};

}  // namespace ruzovired
