/*
 * Clears the sizes cached by a widget tree's layouts, and reads the root layout's size or height
 * without changing anything. After a change, call forgetMeasuredSizes first and measure
 * afterwards, or the answer may come from old sizes.
 */
#include "halo/cards/shared/HaloFreshLayout.h"

#include <QtCore/QSize>
#include <QtWidgets/QLayout>
#include <QtWidgets/QWidget>

namespace ruzovired {

void forgetMeasuredSizes(QWidget& root) {
    // Every widget reports a change, and nested layouts, which no widget owns, are invalidated too.
    for (QWidget* child : root.findChildren<QWidget*>()) {
        child->updateGeometry();
    }
    for (QLayout* nested : root.findChildren<QLayout*>()) {
        nested->invalidate();
    }
    if (QLayout* layout = root.layout()) {
        layout->invalidate();
    }
}

QSize layoutSizeHint(const QWidget& root) {
    const QLayout* layout = root.layout();
    // A widget without a layout answers with its own size hint.
    return layout ? layout->totalSizeHint() : root.sizeHint();
}

int layoutHeightForWidth(const QWidget& root, int width) {
    const QLayout* layout = root.layout();
    if (!layout) {
        return root.sizeHint().height();
    }
    // A layout whose height does not depend on its width reports its ordinary hint, and the width
    // is ignored.
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                       : layout->totalSizeHint().height();
}

}  // namespace ruzovired
