#pragma once

#include <mutex>

#include "capture/permissions/AudioProcessActivitySource.h"

namespace ruzovired {

// Test double: settable answers and counts of how often each was asked.
class FakeAudioProcessActivity final : public AudioProcessActivitySource {
  public:
    std::set<std::string> activeOutputBundleIDs() override;
    std::set<std::string> activeInputBundleIDs() override;

    void setOutput(std::set<std::string> ids);
    void setInput(std::set<std::string> ids);
    int outputQueries() const;
    int inputQueries() const;

  private:
    mutable std::mutex mutex_;
    std::set<std::string> output_;
    std::set<std::string> input_;
    int outputQueries_ = 0;
    int inputQueries_ = 0;
};

}  // namespace ruzovired
