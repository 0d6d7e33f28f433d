#include "diagnostics/LogEvent.h"
#include "model/MenuBarModel.h"

namespace ruzovired {

void MenuBarModel::setHaloSurface(std::optional<HaloSurface> value) {
    std::optional<HaloSurface> previous = std::exchange(haloSurface_, std::move(value));
    haloSurfaceDidChange(previous);
    emit haloSurfaceChanged();
}

// The reason lives for this one assignment only.
void MenuBarModel::showHaloSurface(HaloSurface surface, LogEvent::HaloSurfaceReason reason) {
    haloSurfaceReason_ = reason;
    setHaloSurface(std::move(surface));
    haloSurfaceReason_.reset();
}

// Only a newly shown kind is recorded: a ticking countdown or a refreshed card is not.
void MenuBarModel::haloSurfaceDidChange(const std::optional<HaloSurface>& previous) {
    const auto reason = std::exchange(haloSurfaceReason_, std::nullopt);
    if (haloSurface_) {
        const auto kind = haloSurface_->logKind();
        if (!previous || previous->logKind() != kind)
            eventLog_->record(
                LogEvent::haloSurfaceShown(kind, reason.value_or(HaloSurface::defaultReason(kind))));
    }
    unplannedCalls_->surfaceDidChange(haloSurface_);
}

}  // namespace ruzovired
