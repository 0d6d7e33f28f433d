#pragma once

#include "halo/cards/HaloCardFactory.h"

namespace ruzovired {

// Makes a stand-in card for every kind. Main thread only.
class StandInCardFactory final : public HaloCardFactory {
  public:
    std::unique_ptr<HaloCard> make(HaloRootKind kind) override;
};

}  // namespace ruzovired
