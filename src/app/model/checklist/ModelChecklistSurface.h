#pragma once

#include "model/checklist/ChecklistSurface.h"

namespace ruzovired {

class MenuBarModel;

// The central model as the checklist sees it: the Halo's published surface and the item client of
// the current build. Main thread only; the model owns it and outlives it.
class ModelChecklistSurface final : public ChecklistSurface {
  public:
    explicit ModelChecklistSurface(MenuBarModel& model) : model_(model) {}

    std::optional<HaloSurface> haloSurface() const override;
    void setHaloSurface(HaloSurface surface) override;
    std::shared_ptr<ItemActing> itemClient() const override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
