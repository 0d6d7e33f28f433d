#pragma once

#include <QtGui/QFont>

namespace ruzovired::PanelChrome {

// Titles of panels and cards: 13.04 px semibold.
const QFont& title();
// Captions: 9.5 px bold.
const QFont& sectionLabel();

}  // namespace ruzovired::PanelChrome
