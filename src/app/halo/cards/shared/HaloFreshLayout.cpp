#include "halo/cards/shared/HaloFreshLayout.h"

#include <QtWidgets/QLayout>
#include <QtWidgets/QWidget>

namespace ruzovired {

int freshHeightForWidth(const QWidget& root, int width) {
    QLayout* layout = root.layout();
    if (!layout) {
        return root.sizeHint().height();
    }
    // A layout keeps each widget's measured heights until that widget reports a change, which a
    // change deep inside it never does: every widget reports one.
    for (QWidget* child : root.findChildren<QWidget*>()) {
        child->updateGeometry();
    }
    // Nested layouts too, which no widget owns.
    for (QLayout* nested : root.findChildren<QLayout*>()) {
        nested->invalidate();
    }
    layout->invalidate();
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                       : layout->totalSizeHint().height();
}

}  // namespace ruzovired
