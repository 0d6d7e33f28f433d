#include "halo/cards/shared/HaloFreshLayout.h"

#include <QtCore/QSize>
#include <QtWidgets/QLayout>
#include <QtWidgets/QWidget>

namespace ruzovired {

namespace {

// A layout keeps each widget's measured sizes until that widget reports a change, which a change
// deep inside it never does: every widget reports one, and nested layouts, which no widget owns,
// are invalidated too.
void invalidateFreshLayouts(const QWidget& root, QLayout& layout) {
    for (QWidget* child : root.findChildren<QWidget*>()) {
        child->updateGeometry();
    }
    for (QLayout* nested : root.findChildren<QLayout*>()) {
        nested->invalidate();
    }
    layout.invalidate();
}

}  // namespace

QSize freshSizeHint(const QWidget& root) {
    QLayout* layout = root.layout();
    if (!layout) {
        return root.sizeHint();
    }
    invalidateFreshLayouts(root, *layout);
    return layout->totalSizeHint();
}

int freshHeightForWidth(const QWidget& root, int width) {
    QLayout* layout = root.layout();
    if (!layout) {
        return root.sizeHint().height();
    }
    invalidateFreshLayouts(root, *layout);
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                       : layout->totalSizeHint().height();
}

}  // namespace ruzovired
