#pragma once

#include <memory>
#include <optional>

#include "model/checklist/ChecklistSurface.h"

namespace ruzovired {

// The checklist's view of the model as a test sets it: the surface shown, replaced by what the
// flow shows, and the item client, if any. Test thread only.
class ScriptedChecklistSurface final : public ChecklistSurface {
  public:
    std::optional<HaloSurface> shown;
    std::shared_ptr<ItemActing> client;

    std::optional<HaloSurface> haloSurface() const override { return shown; }
    void setHaloSurface(HaloSurface surface) override { shown = std::move(surface); }
    std::shared_ptr<ItemActing> itemClient() const override { return client; }
};

}  // namespace ruzovired
