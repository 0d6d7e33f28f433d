#pragma once

#include "halo/cards/HaloCardEnvironment.h"
#include "halo/cards/HaloCardFactory.h"

namespace ruzovired {

// The application's cards: the view of each kind, a stand-in for a kind whose view does not exist
// yet. Main thread only.
class HaloCardViewFactory final : public HaloCardFactory {
  public:
    explicit HaloCardViewFactory(HaloCardEnvironment environment);

    std::unique_ptr<HaloCard> make(HaloRootKind kind) override;

  private:
    HaloCardEnvironment env_;
};

}  // namespace ruzovired
