#include "halo/cards/shared/HaloFreshLayout.h"

#include <QtWidgets/QLayout>
#include <QtWidgets/QWidget>

namespace ruzovired {

int freshHeightForWidth(const QWidget& root, int width) {
    QLayout* layout = root.layout();
    if (!layout) {
        return root.sizeHint().height();
    }
    for (QWidget* child : root.findChildren<QWidget*>()) {
        if (child->layout()) {
            child->layout()->invalidate();
        }
    }
    layout->invalidate();
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                       : layout->totalSizeHint().height();
}

}  // namespace ruzovired
