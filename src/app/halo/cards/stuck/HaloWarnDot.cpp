/*
 * Supplies the warning-coloured dot and the header row built around it.
 */
#include "halo/cards/stuck/HaloWarnDot.h"

#include <QtWidgets/QBoxLayout>

#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/chrome/HaloChrome.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

HaloWarnDot::HaloWarnDot(QWidget* parent) : HaloDot(LibraryPalette::statusWarn(), parent) {}

// The headline takes the spare width through its stretch of 1. The returned pointer is for setting
// its text; the widget belongs to the header's parent.
HaloElidedLabel* HaloWarnDot::addHeader(QHBoxLayout& header) {
    auto* headline = new HaloElidedLabel(HaloChrome::title(), LibraryPalette::content(), Qt::ElideRight);
    header.addWidget(new HaloWarnDot, 0, Qt::AlignVCenter);
    header.addWidget(headline, 1, Qt::AlignVCenter);
    return headline;
}

}  // namespace ruzovired
