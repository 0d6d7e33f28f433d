#pragma once

#include "halo/cards/shared/HaloDot.h"

namespace ruzovired {

// The accent dot of the consent, countdown and checklist cards (and the onboarding cards); never
// animates. Main thread only.
class HaloArmedDot : public HaloDot {
    Q_OBJECT

  public:
    explicit HaloArmedDot(QWidget* parent = nullptr);
};

}  // namespace ruzovired
