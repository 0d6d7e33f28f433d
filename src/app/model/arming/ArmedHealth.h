#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "health/HealthReason.h"
#include "health/PreMeetingCheckResult.h"

namespace ruzovired {

class RecordingHealthRuntime;

// The recording's health between recordings, as the arming passes move it: armed while a meeting
// is promoted and its pre-meeting check is not red, a problem for the amber reasons an armed state
// leaves behind, idle otherwise. A refused start adds its reasons to the health's problem, unless a
// recording runs or is paused, and holds that problem until a later pass at a later time finds the
// check no longer red. Main thread only, owned by the central model; throws std::invalid_argument
// without the health runtime, never past that.
class ArmedHealth final {
  public:
    using Instant = std::chrono::system_clock::time_point;
    // The promoted meeting's pre-meeting check, computed only when asked for.
    using CheckSupplier = std::function<const PreMeetingCheckResult&()>;

    explicit ArmedHealth(std::shared_ptr<RecordingHealthRuntime> runtime);

    // One arming pass at `now`, with a meeting promoted or not.
    void follow(Instant now, bool promoted, const CheckSupplier& check);
    // A start refused at `at` on the poll's clock.
    void refuseStart(const std::vector<HealthReason>& reasons, Instant at);
    const std::optional<Instant>& startRefusedAt() const { return startRefusedAt_; }

  private:
    void releaseRefusal(Instant now, const CheckSupplier& check);

    std::shared_ptr<RecordingHealthRuntime> runtime_;
    std::optional<Instant> startRefusedAt_;
};

}  // namespace ruzovired
