#pragma once

#include <QtWidgets/QWidget>

#include "halo/cards/HaloCardInput.h"

namespace ruzovired {

// A root view of the panel: long-lived while its kind stays on screen, handed each new value in
// place, so hover, focus and presses survive. Its size hint is the panel's content size; a card
// whose layout changes by itself calls its input's `onLayoutChange` or the hover refit. Main thread.
class HaloCard : public QWidget {
    Q_OBJECT

  public:
    using QWidget::QWidget;
    ~HaloCard() override;

    virtual void present(const HaloCardInput& input) = 0;
    // Whether the card's rounded shape fills its rectangle (opaque stand-ins do not).
    virtual qreal cornerRadius() const { return 22; }
    // Where the card's rounded shape lies in it (a card that paints its own shadow keeps a margin
    // around it); the panel masks to it when nothing composites the desktop.
    virtual QRect shapeRect() const { return rect(); }
    // Whether a press into the card lets the panel take the keyboard for it.
    virtual bool takesKeyboard() const { return true; }
};

}  // namespace ruzovired
