/*
 * Filters the mouse events of a widget tree and turns a left-button drag into callbacks. A press
 * stores its position, a move far enough from it starts the reports, and the release ends them;
 * `press_` and `moving_` carry the drag between events. Every event is passed on to the base
 * filter.
 */
#include "halo/window/HaloDragToMove.h"

#include <QtCore/QLineF>
#include <QtGui/QMouseEvent>

namespace ruzovired {

HaloDragToMove::HaloDragToMove(std::function<void(QPointF)> onChanged, std::function<void(QPointF)> onEnded,
                               QObject* parent)
    : QObject(parent), onChanged_(std::move(onChanged)), onEnded_(std::move(onEnded)) {}

void HaloDragToMove::attach(QObject* widget) {
    widget->installEventFilter(this);
    // A filter sees only events sent to the object it is installed on, so each child widget needs
    // it too.
    for (QObject* child : widget->children()) {
        if (child->isWidgetType()) {
            attach(child);
        }
    }
}

bool HaloDragToMove::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ChildAdded: {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType()) {
                // A widget added later is followed together with the children it already has.
                attach(child);
            }
            break;
        }
            // A press soon after a click at the same place arrives as a double click.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                // Global, because a local position would shift if the handler moves the window
                // under the pointer.
                press_ = mouse->globalPosition();
                moving_ = false;
            }
            break;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // If a release went unseen, `press_` is still set; testing the held button keeps a
            // mere hover from dragging.
            if (!press_ || !(mouse->buttons() & Qt::LeftButton)) {
                break;
            }
            const QPointF at = mouse->globalPosition();
            // From a press at (100, 100), a move to (102, 102) is about 2.83 px and reports
            // nothing, while (103, 100) is exactly 3 and starts the drag. Once moving, the
            // distance no longer counts, so coming back near the press still reports.
            if (!moving_ && QLineF(*press_, at).length() < kThreshold) {
                break;
            }
            moving_ = true;
            if (onChanged_) {
                onChanged_(at);
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (press_ && mouse->button() == Qt::LeftButton) {
                const bool wasMoving = moving_;
                // The drag is closed before the handler runs, so events it causes find no press; a
                // release without movement stays a plain click.
                press_.reset();
                moving_ = false;
                if (wasMoving && onEnded_) {
                    onEnded_(mouse->globalPosition());
                }
            }
            break;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ruzovired
