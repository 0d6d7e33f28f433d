/*
 * Polls the probe on a timer and passes its answer on when it differs from the last one.
 */
#include "halo/window/HaloCompositorWatch.h"

#include <utility>

namespace ruzovired {

HaloCompositorWatch::HaloCompositorWatch(std::function<bool()> probe, std::function<void(bool)> onChange,
                                         QObject* parent)
    : QObject(parent), probe_(std::move(probe)), onChange_(std::move(onChange)) {
    timer_.setInterval(kIntervalMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &HaloCompositorWatch::check);
}

bool HaloCompositorWatch::start() {
    check();
    timer_.start();
    return present_;
}

void HaloCompositorWatch::stop() {
    timer_.stop();
}

void HaloCompositorWatch::check() {
    const bool present = probe_();
    // The first answer is reported even when false; after a stop and restart, an unchanged one is
    // not.
    if (known_ && present == present_) {
        return;
    }
    known_ = true;
    present_ = present;
    // Called after the state is stored, so the handler reads the new answer from `present`.
    onChange_(present);
}

}  // namespace ruzovired
