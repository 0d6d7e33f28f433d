#include "menubar/BreathDriver.h"

#include <array>
#include <cmath>

namespace ruzovired {

namespace {

// The steps that land on both the brightest frame (0) and the faintest (36).
constexpr std::array breathSteps{1, 2, 3, 4, 6, 9, 12, 18, 36};

}  // namespace

BreathDriver::BreathDriver(BreathVisibility* visibility, Clock clock, Rate changesPerSecond, QObject* parent)
    : QObject(parent),
      visibility_(visibility),
      clock_(std::move(clock)),
      changesPerSecond_(std::move(changesPerSecond)),
      frame_(sampledFrame(clock_(), framesPerStep(changesPerSecond_()))) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &BreathDriver::tick);
    if (visibility_) {
        isSeen_ = visibility_->isSeen();
        connect(visibility_, &BreathVisibility::hiddenReasonsChanged, this, [this] {
            const bool seen = visibility_->isSeen();
            if (seen == isSeen_)
                return;
            isSeen_ = seen;
            syncTimer();
        });
    }
}

int BreathDriver::framesPerStep(double changesPerSecond) {
    for (const int step : breathSteps) {
        if (everyFramePerSecond / step <= changesPerSecond + 1e-9)
            return step;
    }
    return breathSteps.back();
}

int BreathDriver::sampledFrame(MenuBarIcon::Instant at, int step) {
    return (MenuBarIcon::frameIndex(at) + step / 2) / step * step % MenuBarIcon::breathFrameCount;
}

std::chrono::milliseconds BreathDriver::untilNextStep(MenuBarIcon::Instant at, int step) {
    const double position = MenuBarIcon::breathPosition(at);
    const int frame = MenuBarIcon::frameIndex(at);
    // The sampled frame changes where a frame of the cache starts halfway between two samples.
    const int next = ((frame + step / 2) / step + 1) * step - step / 2;
    const double seconds = (next - position) / everyFramePerSecond;
    // A millisecond past the change: the clock read then is in the new frame, not at its edge.
    return std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000)) + 1);
}

void BreathDriver::setBreathingState(std::optional<MenuBarState> state) {
    breathingState_ = state;
    syncTimer();
}

void BreathDriver::tick() {
    const auto now = clock_();
    const int step = framesPerStep(changesPerSecond_());
    // Set before the frame goes out: a view of the frame may stop the breathing in turn.
    if (breathingState_ && isSeen_)
        timer_.start(untilNextStep(now, step));
    setFrame(sampledFrame(now, step));
}

void BreathDriver::syncTimer() {
    if (!breathingState_ || !isSeen_) {
        timer_.stop();
        return;
    }
    if (!timer_.isActive())
        tick();
}

void BreathDriver::setFrame(int frame) {
    if (frame == frame_)
        return;
    frame_ = frame;
    emit frameChanged(frame);
}

}  // namespace ruzovired
