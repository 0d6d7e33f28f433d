#pragma once

#include <vector>

#include <QtCore/QCoreApplication>
#include <QtGui/QAccessible>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QWidget>

namespace ruzovired::testing {

// The widgets Tab stops at inside `root`, in Tab order: those in its focus chain that take Tab
// focus and are enabled and shown within it.
inline std::vector<QWidget*> tabStops(QWidget& root) {
    std::vector<QWidget*> stops;
    for (QWidget* widget = root.nextInFocusChain(); widget != &root; widget = widget->nextInFocusChain()) {
        if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isEnabled() &&
            widget->isVisibleTo(&root) && root.isAncestorOf(widget)) {
            stops.push_back(widget);
        }
    }
    return stops;
}

// What a screen reader finds at `widget`.
inline QAccessibleInterface& accessibleOf(QWidget& widget) {
    return *QAccessible::queryAccessibleInterface(&widget);
}

// Whether the screen reader's default action on `widget` is pressing it.
inline bool pressIsDefaultAction(QWidget& widget) {
    auto* actions = accessibleOf(widget).actionInterface();
    return actions != nullptr && !actions->actionNames().isEmpty() &&
           actions->actionNames().front() == QAccessibleActionInterface::pressAction();
}

inline void pressKey(QWidget& widget, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &release);
}

}  // namespace ruzovired::testing
