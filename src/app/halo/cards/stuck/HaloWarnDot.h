#pragma once

#include "halo/cards/shared/HaloDot.h"

class QHBoxLayout;

namespace ruzovired {

class HaloElidedLabel;

// The warning dot of the stuck-upload and permission cards (and the sign-in
// card): the card dot in the warning colour. Main thread only.
class HaloWarnDot final : public HaloDot {
    Q_OBJECT

  public:
    explicit HaloWarnDot(QWidget* parent = nullptr);

    // Fills a warning card's header: the dot, then the headline on one line, cut at its end.
    static HaloElidedLabel* addHeader(QHBoxLayout& header);
};

}  // namespace ruzovired
