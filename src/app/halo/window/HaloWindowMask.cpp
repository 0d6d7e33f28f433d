/*
 * Shifts the window's mask back by the widget's offset in the window, then clips it to the
 * widget's own rectangle.
 */
#include "halo/window/HaloWindowMask.h"

#include <QtWidgets/QWidget>

namespace ruzovired::HaloWindowMask {

QRegion shownPart(const QWidget& widget) {
    const QWidget* window = widget.window();
    if (window == &widget || window->mask().isEmpty()) {
        return {};
    }
    return window->mask().translated(-widget.mapTo(window, QPoint(0, 0))) & widget.rect();
}

}  // namespace ruzovired::HaloWindowMask
