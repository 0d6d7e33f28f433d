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
    observation_ = connect(levels, &HaloLevelValues::readingsChanged, this,
                           [this] { setReadings(levels_ ? levels_->readings() : std::nullopt); });
    setReadings(levels->readings());
}

}  // namespace ruzovired
