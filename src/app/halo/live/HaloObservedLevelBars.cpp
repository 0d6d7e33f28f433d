#include "halo/live/HaloObservedLevelBars.h"

namespace ruzovired {

HaloObservedLevelBars::HaloObservedLevelBars(QWidget* parent) : HaloLevelBars(parent) {}

void HaloObservedLevelBars::observe(HaloLevelValues* levels) {
    if (levels == levels_) {
        return;
    }
    QObject::disconnect(observation_);
    levels_ = levels;
    if (!levels) {
        return;
    }
    // The meter changes up to twenty times a second for as long as a recording runs; out of sight
    // that would only spend the main thread.
    observation_ = connect(levels, &HaloLevelValues::readingsChanged, this, [this] {
        if (isVisible()) {
            takeObservedReadings();
        }
    });
    setReadings(levels->readings());
}

void HaloObservedLevelBars::showEvent(QShowEvent* event) {
    takeObservedReadings();
    HaloLevelBars::showEvent(event);
}

void HaloObservedLevelBars::takeObservedReadings() {
    if (levels_) {
        setReadings(levels_->readings());
    }
}

}  // namespace ruzovired
