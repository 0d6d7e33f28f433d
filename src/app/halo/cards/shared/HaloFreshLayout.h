#pragma once

class QSize;
class QWidget;

namespace ruzovired {

// The height a card's layout needs at a width, measured now: the layouts of the card and of every
// widget in it, and the sizes they keep of each widget, are invalidated first, so a change of text or
// visibility made a moment ago counts even before the event loop has turned (the panel measures a card right
// after updating it). Main thread only.
int freshHeightForWidth(const QWidget& root, int width);
// The size a card's layout asks for, measured now in the same way; for cards as wide as their
// content.
QSize freshSizeHint(const QWidget& root);

}  // namespace ruzovired
