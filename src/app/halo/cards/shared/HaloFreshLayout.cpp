#include "halo/cards/shared/HaloFreshLayout.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QSize>
#include <QtWidgets/QLayout>
#include <QtWidgets/QWidget>
#include <vector>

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

// Invalidating posts a layout request to the card and to each widget in it. Left pending, each one
// re-lays the card out, and the panel measures it afresh while it does: a measure that re-arms the
// layout it measures, which never settles. So the layouts are done here, at once, and their
// requests taken back.
void settleFreshLayouts(const QWidget& root) {
    std::vector<QWidget*> owners;
    if (root.layout()) {
        owners.push_back(const_cast<QWidget*>(&root));
    }
    for (QWidget* child : root.findChildren<QWidget*>()) {
        if (child->layout()) {
            owners.push_back(child);
        }
    }
    for (QWidget* owner : owners) {
        owner->layout()->activate();
    }
    QCoreApplication::removePostedEvents(const_cast<QWidget*>(&root), QEvent::LayoutRequest);
    for (QWidget* child : root.findChildren<QWidget*>()) {
        QCoreApplication::removePostedEvents(child, QEvent::LayoutRequest);
    }
}

}  // namespace

QSize freshSizeHint(const QWidget& root) {
    QLayout* layout = root.layout();
    if (!layout) {
        return root.sizeHint();
    }
    invalidateFreshLayouts(root, *layout);
    const QSize size = layout->totalSizeHint();
    settleFreshLayouts(root);
    return size;
}

int freshHeightForWidth(const QWidget& root, int width) {
    QLayout* layout = root.layout();
    if (!layout) {
        return root.sizeHint().height();
    }
    invalidateFreshLayouts(root, *layout);
    const int height =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    settleFreshLayouts(root);
    return height;
}

}  // namespace ruzovired
