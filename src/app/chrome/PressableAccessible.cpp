/*
 * Serves accessibility queries by calling the behaviour functions afresh each time, so the role,
 * the selected state and the actions follow the widget and nothing is cached here. Listing and
 * running the press share one condition, pressable and enabled, while the role looks at
 * pressability alone.
 */
#include "chrome/PressableAccessible.h"

namespace ruzovired {

PressableAccessible::PressableAccessible(QWidget* widget, Behaviour behaviour)
    : QAccessibleWidget(widget), behaviour_(std::move(behaviour)) {}

QAccessible::Role PressableAccessible::role() const {
    return behaviour_.isPressable() ? QAccessible::Button : QAccessible::Grouping;
}

QAccessible::State PressableAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (behaviour_.isSelected()) {
        state.selectable = true;
        state.selected = true;
    }
    return state;
}

QStringList PressableAccessible::actionNames() const {
    QStringList names;
    // The first action is the default one a screen reader invokes.
    if (behaviour_.isPressable() && widget()->isEnabled()) {
        names << QAccessibleActionInterface::pressAction();
    }
    names << QAccessibleWidget::actionNames();
    return names;
}

void PressableAccessible::doAction(const QString& actionName) {
    if (actionName == QAccessibleActionInterface::pressAction()) {
        // Asked again here because the widget may have been disabled since the names were read;
        // the press is then dropped and not passed to the base class.
        if (behaviour_.isPressable() && widget()->isEnabled()) {
            behaviour_.press();
        }
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

QStringList PressableAccessible::keyBindingsForAction(const QString& actionName) const {
    if (actionName == QAccessibleActionInterface::pressAction()) {
        return {QStringLiteral("Space")};
    }
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

}  // namespace ruzovired
