#pragma once

#include <functional>
#include <mutex>

#include "capture/permissions/AudioProcessActivitySource.h"

namespace ruzovired {

// Test double: settable answers, input reads that fail while the test says so, a hook run during
// each input read (outside the double's lock), and counts of how often each was asked.
class FakeAudioProcessActivity final : public AudioProcessActivitySource {
  public:
    std::set<std::string> activeOutputBundleIDs() override;
    std::set<std::string> activeInputBundleIDs() override;
    std::optional<std::set<std::string>> readActiveInputBundleIDs() override;

    void setOutput(std::set<std::string> ids);
    void setInput(std::set<std::string> ids);
    // While set, input reads fail: the optional read answers nothing, the plain one an empty set.
    void setInputReadsFail(bool fail);
    void setDuringInputRead(std::function<void()> hook);
    int outputQueries() const;
    int inputQueries() const;

  private:
    mutable std::mutex mutex_;
    std::set<std::string> output_;
    std::set<std::string> input_;
    bool inputReadsFail_ = false;
    std::function<void()> duringInputRead_;
    int outputQueries_ = 0;
    int inputQueries_ = 0;
};

}  // namespace ruzovired
