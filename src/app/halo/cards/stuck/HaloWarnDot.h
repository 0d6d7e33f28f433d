#pragma once

#include "halo/cards/shared/HaloDot.h"

namespace ruzovired {

// The warning dot of the stuck-upload and permission cards (and the sign-in
// card): the card dot in the warning colour. Main thread only.
class HaloWarnDot final : public HaloDot {
    Q_OBJECT

  public:
    explicit HaloWarnDot(QWidget* parent = nullptr);
};

}  // namespace ruzovired
