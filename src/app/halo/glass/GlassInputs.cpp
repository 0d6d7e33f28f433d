/*
 * Holds the glass inputs for one view and calls it back only when a value really differs. The
 * constructor reads both inputs, then watches their sources; each source reports through `apply`,
 * with nullopt for the input it does not carry.
 */
#include "halo/glass/GlassInputs.h"

#include <utility>

#include "appearance/AppearanceService.h"
#include "halo/glass/GlassAppearance.h"
#include "halo/glass/HaloMaterial.h"

namespace ruzovired {

GlassInputs::GlassInputs(std::function<void()> changed)
    : changed_(std::move(changed)),
      systemReduce_(HaloMaterial::effectiveReduceTransparency()),
      storedGlass_(GlassRendering::systemDefault()) {
    if (AppearanceService::instance().isSnapshotProcess()) {
        return;
    }
    storedGlass_ = GlassAppearance::storedRendering();
    subscription_.emplace(GlassAppearance::storedRenderingChanges(
        [this](GlassRendering glass) { apply(std::nullopt, glass); }));
    reduceConnection_ = QObject::connect(&HaloMaterial::changes(), &HaloMaterial::reduceTransparencyChanged,
                                         [this](bool reduce) { apply(reduce, std::nullopt); });
}

GlassInputs::~GlassInputs() {
    // The connection was made without a context object and its lambda holds `this`, so it must be
    // cut by hand before the object goes.
    QObject::disconnect(reduceConnection_);
}

void GlassInputs::apply(std::optional<bool> reduce, std::optional<GlassRendering> glass) {
    bool different = false;
    if (reduce && *reduce != systemReduce_) {
        systemReduce_ = *reduce;
        different = true;
    }
    if (glass && *glass != storedGlass_) {
        storedGlass_ = *glass;
        different = true;
    }
    if (different) {
        // The new values and the count are in place before the callback, so it can read them. Two
        // inputs changing in one call give one callback.
        ++changeCount_;
        if (changed_) {
            changed_();
        }
    }
}

}  // namespace ruzovired
