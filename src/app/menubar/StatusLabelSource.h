#pragma once

#include "menubar/StatusItemLabel.h"

namespace ruzovired {

// What the status item's label is computed from: the model's state, meetings, Halo surface,
// automatic-stop deadline and recording, read at one moment of the plain clock (the source adds its
// own clock skew for meetings). Main thread only.
class StatusLabelSource {
  public:
    virtual ~StatusLabelSource() = default;

    virtual StatusItemLabel::Facts labelFacts(StatusItemLabel::Instant plainNow) const = 0;
};

}  // namespace ruzovired
