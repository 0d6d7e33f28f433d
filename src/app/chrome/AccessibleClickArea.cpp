/*
 * Lets the keyboard and screen readers press something the parent paints. Space arrives through
 * the button's clicked signal, Return and Enter through keyPressEvent, and a screen reader through
 * the PressableAccessible built by the factory; all of them end in press_.
 */
#include "chrome/AccessibleClickArea.h"

#include <QtGui/QAccessible>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include "chrome/PressableAccessible.h"

namespace ruzovired {

namespace {

QAccessibleInterface* accessibleClickAreaFactory(const QString&, QObject* object) {
    // Qt offers the factory objects of other classes too; null leaves those to other factories.
    auto* area = qobject_cast<AccessibleClickArea*>(object);
    if (area == nullptr) {
        return nullptr;
    }
    return new PressableAccessible(area, {.isPressable = [] { return true; },
                                          .isSelected = [area] { return area->isSelectedState(); },
                                          .press = [area] { area->press(); }});
}

void installAccessibleClickAreaFactory() {
    // The static initialiser runs once, so many areas share one installed factory.
    static const bool installed = [] {
        QAccessible::installFactory(&accessibleClickAreaFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace

AccessibleClickArea::AccessibleClickArea(const QString& name, std::function<void()> press, QWidget* parent)
    : QAbstractButton(parent), press_(std::move(press)) {
    installAccessibleClickAreaFactory();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(name);
    connect(this, &QAbstractButton::clicked, this, [this] { press_(); });
}

void AccessibleClickArea::setName(const QString& name) {
    if (accessibleName() != name) {
        setAccessibleName(name);
    }
}

void AccessibleClickArea::setSelectedState(bool selected) {
    if (selected == selected_) {
        return;
    }
    selected_ = selected;
    // The event's state marks which flags changed, not their new values, so selected_ is set
    // before it is sent.
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void AccessibleClickArea::cover(const QRectF& area) {
    if (area.isEmpty()) {
        hide();
        return;
    }
    // Rounds outwards to whole pixels: x 10.4 with width 20.2 ends at 30.6 and becomes x 10 with
    // width 21.
    setGeometry(area.toAlignedRect());
    show();
}

void AccessibleClickArea::press() {
    // Direct calls bypass the button's own handling of the disabled state, so it is checked here.
    if (isEnabled()) {
        press_();
    }
}

void AccessibleClickArea::paintEvent(QPaintEvent*) {
    if (!hasFocus()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath ring;
    // The inset is half the pen's 1.5 width, which keeps the whole stroke inside the widget.
    ring.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ring);
}

bool AccessibleClickArea::isPressKey(const QKeyEvent& event) {
    const int key = event.key();
    return (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && !event.isAutoRepeat();
}

void AccessibleClickArea::keyPressEvent(QKeyEvent* event) {
    // Return and Enter press at once, and holding them does not press again; Space goes to the
    // base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        press();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

}  // namespace ruzovired
