/*
 * Works out the reduce-transparency value on each request from an override and a probe held in one
 * function-local static. Setting either emits nothing; listeners on the shared publisher hear of
 * it only through displayOptionsChanged.
 */
#include "halo/glass/HaloMaterial.h"

#include <utility>

namespace ruzovired {
namespace {

struct HaloMaterialInputs {
    std::optional<bool> override;
    std::function<bool()> compositorAbsent;
};

HaloMaterialInputs& haloMaterialInputs() {
    static HaloMaterialInputs inputs;
    return inputs;
}

}  // namespace

std::optional<bool> HaloMaterial::reduceTransparencyOverride() {
    return haloMaterialInputs().override;
}

void HaloMaterial::setReduceTransparencyOverride(std::optional<bool> value) {
    haloMaterialInputs().override = value;
}

void HaloMaterial::setCompositorAbsentProbe(std::function<bool()> probe) {
    haloMaterialInputs().compositorAbsent = std::move(probe);
}

bool HaloMaterial::effectiveReduceTransparency() {
    const auto& inputs = haloMaterialInputs();
    // Tests presence, not value: an override of false wins even when the probe reports no
    // compositor.
    if (inputs.override) {
        return *inputs.override;
    }
    return inputs.compositorAbsent && inputs.compositorAbsent();
}

HaloMaterial& HaloMaterial::changes() {
    static HaloMaterial publisher;
    return publisher;
}

void HaloMaterial::displayOptionsChanged() {
    emit changes().reduceTransparencyChanged(effectiveReduceTransparency());
}

}  // namespace ruzovired
