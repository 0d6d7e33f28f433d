#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "capture/TapRebuilding.h"

namespace ruzovired {

// Test double of a rebuildable call-audio source: records the steps it is asked to perform, fails
// at a chosen step with CaptureError::sourceFailed("injected fail at <step>"), and hands out the
// next scripted format at each rereadTapFormat.
class ScriptedTapRebuilder final : public TapRebuilding {
  public:
    explicit ScriptedTapRebuilder(std::optional<CaptureFormat> format = std::nullopt) : format_(format) {}

    void perform(TapRebuildStep step) override;
    std::optional<CaptureFormat> currentTapFormat() const override;

    // The step that throws from now on (nothing: none does).
    void failAt(std::optional<TapRebuildStep> step);
    // Formats handed out in order by the following rereadTapFormat steps; the last one stays.
    void scriptFormats(std::vector<CaptureFormat> formats);
    std::vector<TapRebuildStep> steps() const;
    void clearSteps();

  private:
    mutable std::mutex mutex_;
    std::optional<CaptureFormat> format_;
    std::optional<TapRebuildStep> failing_;
    std::deque<CaptureFormat> scripted_;
    std::vector<TapRebuildStep> steps_;
};

}  // namespace ruzovired
