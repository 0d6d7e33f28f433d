#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "halo/HaloMotion.h"

namespace ruzovired {

class HaloHoverSink;

// Expands the recording pill when the pointer rests on it and collapses it when the pointer leaves,
// with hysteresis (0.14 s to expand, 0.35 s to collapse), over an injected clock and delayed jobs.
// Superseded jobs are not cancelled: each remembers a generation and does nothing once it moved on,
// or once the machine is gone. Main thread only; the sink must outlive the machine.
class HaloHoverMachine {
  public:
    using Job = std::function<void()>;
    struct Operations {
        // Seconds on a steady clock.
        std::function<double()> now;
        // Runs a job on the main thread after a number of seconds (never inside the call).
        std::function<void(double seconds, Job job)> after;
        std::function<bool()> reduceMotion;
    };
    struct Pending {
        bool target = false;
        double at = 0;
        bool operator==(const Pending&) const = default;
    };

    static constexpr double kIntent = 0.14;
    static constexpr double kGrace = 0.35;

    HaloHoverMachine(Operations operations, HaloHoverSink& sink);

    // The pointer entered (true) or left (false) the pill.
    void pointerHover(bool inside);
    // Applies an expansion or a collapse now.
    void setHovered(bool hovered);
    // Back to the resting pill at once; every pending job becomes stale.
    void resetHover();

    bool isHovered() const { return isHovered_; }
    bool isHoverContentVisible() const { return isHoverContentVisible_; }
    bool isShown() const { return isShown_; }
    const std::optional<Pending>& pending() const { return pending_; }
    std::uint64_t crossingGeneration() const { return crossingGeneration_; }
    std::uint64_t stageGeneration() const { return stageGeneration_; }

  private:
    void expand(const HaloMotion::Plan& plan, std::uint64_t generation);
    void collapse(const HaloMotion::Plan& plan, std::uint64_t generation);
    void fadeHoverContent(bool in, const HaloMotion::Plan& plan);
    void publish(bool isHovered, bool isHoverContentVisible, double fadeSeconds);
    // Runs the job later unless the machine is gone by then.
    void later(double seconds, std::function<void(HaloHoverMachine&)> job);

    Operations operations_;
    HaloHoverSink& sink_;
    bool isHovered_ = false;
    bool isHoverContentVisible_ = true;
    bool isShown_ = false;
    std::optional<Pending> pending_;
    std::uint64_t crossingGeneration_ = 0;
    std::uint64_t stageGeneration_ = 0;
    // Jobs hold this weakly: the machine's lifetime as they see it.
    std::shared_ptr<HaloHoverMachine*> self_;
};

}  // namespace ruzovired
