/*
 * Forwards the checklist's reads and writes straight to the central model, looking the item client
 * up in the model's server stack at each call instead of keeping one.
 */
#include "model/checklist/ModelChecklistSurface.h"

#include "model/MenuBarModel.h"
#include "model/ModelFlowMap.h"
#include "model/services/ServerStack.h"

namespace ruzovired {

std::optional<HaloSurface> ModelChecklistSurface::haloSurface() const {
    return model_.haloSurface();
}

void ModelChecklistSurface::setHaloSurface(HaloSurface surface) {
    model_.setHaloSurface(std::move(surface));
}

std::shared_ptr<ItemActing> ModelChecklistSurface::itemClient() const {
    return model_.flowMap().serverStack().itemActionClient();
}

}  // namespace ruzovired
