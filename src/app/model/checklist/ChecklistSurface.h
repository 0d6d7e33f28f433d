#pragma once

#include <memory>
#include <optional>

#include "halo/HaloSurface.h"

namespace ruzovired {

class ItemActing;

// What the checklist reads and writes of the rest of the model: the Halo's surface it shows on and
// the item client of the current build it sends through. Called on the main thread only; nothing
// throws.
class ChecklistSurface {
  public:
    virtual ~ChecklistSurface() = default;
    virtual std::optional<HaloSurface> haloSurface() const = 0;
    virtual void setHaloSurface(HaloSurface surface) = 0;
    // Nothing while the computer is not paired.
    virtual std::shared_ptr<ItemActing> itemClient() const = 0;
};

}  // namespace ruzovired
