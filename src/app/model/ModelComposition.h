#pragma once

#include "model/ModelDependencies.h"

namespace ruzovired {

class MenuBarModel;

// Builds the central model's parts: every flow with the view of the model it reads, over the given
// dependencies, and the application's own operations over the model when the dependencies bring no
// stand-in for them. The model's constructor calls it, so the application and every test build the
// same graph. Main thread only; throws std::invalid_argument when the dependencies lack `openURL` or
// `terminate`, and whatever a flow's construction throws for a missing collaborator.
class ModelComposition {
  public:
    static void compose(MenuBarModel& model, ModelDependencies dependencies);
};

}  // namespace ruzovired
