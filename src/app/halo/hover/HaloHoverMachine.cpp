/*
 * Pointer crossings are debounced first: pointerHover keeps the latest as pending and, after its
 * delay, passes the target to setHovered. That widens the pill and then shows the content, or
 * hides the content and then narrows the pill. Each of the two stages has its own generation
 * counter, which a delayed job captures and compares when it runs.
 */
#include "halo/hover/HaloHoverMachine.h"

#include <algorithm>
#include <utility>

#include "halo/hover/HaloHoverSink.h"

namespace ruzovired {

HaloHoverMachine::HaloHoverMachine(Operations operations, HaloHoverSink& sink)
    : operations_(std::move(operations)), sink_(sink), self_(std::make_shared<HaloHoverMachine*>(this)) {}

void HaloHoverMachine::later(double seconds, std::function<void(HaloHoverMachine&)> job) {
    std::weak_ptr<HaloHoverMachine*> weak = self_;
    operations_.after(seconds, [weak, job = std::move(job)] {
        if (auto self = weak.lock()) {
            job(**self);
        }
    });
}

void HaloHoverMachine::pointerHover(bool inside) {
    if (!sink_.showsRecording() || sink_.showsStopStage()) {
        return;
    }
    // Raised before the early return below, so a pointer that comes back also retires the waiting
    // job: leaving at 1.00 s plans a collapse for 1.35 s, and a return at 1.20 s makes it stale.
    const auto generation = ++crossingGeneration_;
    const double t = operations_.now();
    if (inside == isShown_) {
        pending_.reset();
        return;
    }
    const double at = t + (inside ? kIntent : kGrace);
    pending_ = Pending{inside, at};
    later(std::max(at - operations_.now(), 0.0), [generation, at](HaloHoverMachine& self) {
        if (generation != self.crossingGeneration_ || !self.pending_) {
            return;
        }
        if (self.pending_->at > std::max(at, self.operations_.now())) {
            return;
        }
        const bool target = self.pending_->target;
        self.pending_.reset();
        self.isShown_ = target;
        self.setHovered(target);
    });
}

void HaloHoverMachine::setHovered(bool hovered) {
    if (!sink_.showsRecording()) {
        return;
    }
    // reduceMotion may be left empty and then counts as false; now and after are called untested
    // and must be set.
    const auto plan = HaloMotion::plan(hovered, operations_.reduceMotion && operations_.reduceMotion());
    const auto generation = ++stageGeneration_;
    if (hovered) {
        expand(plan, generation);
    } else {
        collapse(plan, generation);
    }
}

void HaloHoverMachine::expand(const HaloMotion::Plan& plan, std::uint64_t generation) {
    if (isHovered_ && isHoverContentVisible_) {
        return;
    }
    // During an unfinished collapse the pill is still wide, so only the content needs to fade back
    // and no refit is asked for.
    if (!isHovered_) {
        publish(true, false, 0);
        sink_.refitToContent(plan.animatesFrame);
    }
    later(plan.contentDelay, [generation, plan](HaloHoverMachine& self) {
        if (generation == self.stageGeneration_) {
            self.fadeHoverContent(true, plan);
        }
    });
}

void HaloHoverMachine::collapse(const HaloMotion::Plan& plan, std::uint64_t generation) {
    if (!isHovered_) {
        return;
    }
    fadeHoverContent(false, plan);
    later(plan.preFade, [generation, plan](HaloHoverMachine& self) {
        if (generation == self.stageGeneration_) {
            // The content flag returns to true here because the resting pill is the pair false and
            // true, as at construction.
            self.publish(false, true, 0);
            self.sink_.refitToContent(plan.animatesFrame);
        }
    });
}

void HaloHoverMachine::fadeHoverContent(bool in, const HaloMotion::Plan& plan) {
    if (isHoverContentVisible_ != in) {
        publish(isHovered_, in, plan.contentDuration);
    }
}

void HaloHoverMachine::publish(bool isHovered, bool isHoverContentVisible, double fadeSeconds) {
    if (isHovered == isHovered_ && isHoverContentVisible == isHoverContentVisible_) {
        return;
    }
    // Stored before the sink is told, so a sink that asks the machine sees the new flags.
    isHovered_ = isHovered;
    isHoverContentVisible_ = isHoverContentVisible;
    sink_.hoverFlagsChanged(isHovered_, isHoverContentVisible_, fadeSeconds);
}

void HaloHoverMachine::resetHover() {
    publish(false, true, 0);
    isShown_ = false;
    pending_.reset();
    // Raised after the publish, so a job the sink queues in answer to it is stale too.
    ++crossingGeneration_;
    ++stageGeneration_;
}

}  // namespace ruzovired
