#pragma once

#include <memory>

#include "halo/cards/HaloRootKind.h"

namespace ruzovired {

class HaloCard;

// Makes a fresh root view of a kind. Main thread only.
class HaloCardFactory {
  public:
    virtual ~HaloCardFactory() = default;
    virtual std::unique_ptr<HaloCard> make(HaloRootKind kind) = 0;
};

}  // namespace ruzovired
