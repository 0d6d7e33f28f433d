#pragma once

class QSize;
class QWidget;

namespace ruzovired {

// A layout keeps each widget's measured sizes until that widget reports a change, which a change
// deep inside a nested widget does only once the event loop has turned. Whoever changes a card and
// measures it at once (the card itself after a new value, the panel before it frames a card) first
// forgets every size kept in the card. That posts layout requests, so it is done on a change only:
// never from a size hint, where it would re-arm the layout that is asking. Main thread only.
void forgetMeasuredSizes(QWidget& root);

// The height a card's layout needs at a width, from the sizes its layouts keep; no side effects.
int layoutHeightForWidth(const QWidget& root, int width);
// The size a card's layout asks for, in the same way; for cards as wide as their content.
QSize layoutSizeHint(const QWidget& root);

}  // namespace ruzovired
