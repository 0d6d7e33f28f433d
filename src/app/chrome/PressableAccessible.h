#pragma once

#include <functional>

#include <QtWidgets/QAccessibleWidget>

namespace ruzovired {

// What a screen reader is told about a widget that draws a control itself: a button (or a plain
// group when it cannot be pressed now) with the widget's accessible name, the selected state when
// the widget says so, and pressing as its default action. Every behaviour is given at construction.
// Created by Qt's accessibility factories on the main thread and owned by Qt's accessibility cache.
class PressableAccessible final : public QAccessibleWidget {
  public:
    struct Behaviour {
        std::function<bool()> isPressable;
        std::function<bool()> isSelected;
        std::function<void()> press;
    };

    PressableAccessible(QWidget* widget, Behaviour behaviour);

    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

  private:
    Behaviour behaviour_;
};

}  // namespace ruzovired
