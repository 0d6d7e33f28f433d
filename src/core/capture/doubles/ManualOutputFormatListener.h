#pragma once

#include <functional>
#include <mutex>

#include "capture/OutputFormatListening.h"

namespace ruzovired {

// Test double driven by hand: counts starts, stops and retargets, calls the stored callback on
// fire(), and returns a settable signature.
class ManualOutputFormatListener final : public OutputFormatListening {
  public:
    void startListening(std::function<void()> onChange) override;
    void retarget() override;
    void stopListening() override;
    OutputFormatSignature signature() override;

    void setSignature(OutputFormatSignature signature);
    void fire();
    int starts() const;
    int stops() const;
    int retargets() const;

  private:
    mutable std::mutex mutex_;
    std::function<void()> onChange_;
    OutputFormatSignature signature_;
    int starts_ = 0;
    int stops_ = 0;
    int retargets_ = 0;
};

}  // namespace ruzovired
