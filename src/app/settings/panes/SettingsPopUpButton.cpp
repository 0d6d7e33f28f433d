/*
 * Draws a button with the current text and, on a click, opens a menu built from the item source.
 * form_ decides between two looks: the button with its face, or the bare label, which opens
 * nothing. sizeHint, open and paintEvent all follow that state, and event keeps it up to date.
 */
#include "settings/panes/SettingsPopUpButton.h"

#include <cmath>
#include <utility>

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QMenu>

#include "chrome/KitShapes.h"
#include "settings/kit/SettingsButtonStyle.h"
#include "settings/kit/SettingsInk.h"
#include "settings/panes/SettingsPopLabel.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {
namespace {

// Room around the label inside the button's face.
constexpr double kPopUpPadX = 8;
constexpr double kPopUpPadY = 3;

}  // namespace

SettingsPopUpButton::SettingsPopUpButton(const QString& accessibleName, Items items, QWidget* parent)
    : QAbstractButton(parent), form_(accessibleName, Qt::StrongFocus), items_(std::move(items)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(accessibleName);
    connect(this, &QAbstractButton::clicked, this, &SettingsPopUpButton::open);
}

QSize SettingsPopUpButton::sizeHint() const {
    QSizeF size = SettingsPopLabel::sizeFor(text());
    // The still label has no face and so no padding: a label of 50 by 16 stays that size, while
    // the button takes 66 by 22.
    if (!form_.isStill()) {
        size += QSizeF(2 * kPopUpPadX, 2 * kPopUpPadY);
    }
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

std::unique_ptr<QMenu> SettingsPopUpButton::makeMenu() {
    auto menu = std::make_unique<QMenu>();
    menu->setAccessibleName(form_.accessibleName());
    // The source is asked on each call, so titles and marks are current. Without a source the menu
    // is empty.
    for (const Item& item : items_ ? items_() : std::vector<Item>{}) {
        if (item.startsSection) {
            menu->addSeparator();
        }
        QAction* action = menu->addAction(item.title);
        // Only a marked item is checkable, so the others show no empty check box.
        action->setCheckable(item.marked);
        action->setChecked(item.marked);
        // The action is copied into the connection, because the list of items is gone once the
        // loop ends.
        connect(action, &QAction::triggered, this, [choose = item.choose] {
            if (hookInstalledOrLogged(choose, "a pop-up button's choice")) {
                choose();
            }
        });
    }
    return menu;
}

void SettingsPopUpButton::open() {
    if (form_.isStill()) {
        return;
    }
    auto menu = makeMenu();
    // Setting a parent alone would reset the window flags, so they are passed along to keep the
    // menu a pop-up window. The parent also frees the menu if the button goes first.
    menu->setParent(this, menu->windowFlags());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // popup returns at once while the menu is still open, so ownership is released here and the
    // menu deletes itself on closing. It opens at the button's lower left corner.
    menu.release()->popup(mapToGlobal(QPoint(0, height())));
}

bool SettingsPopUpButton::event(QEvent* event) {
    // A snapshot shows what the menu would say, and nothing opens.
    if (SnapshotStillForm::mayChangeOn(*event) && form_.follow(*this)) {
        // The padding comes or goes with the still form, so the layout must ask for the size
        // again.
        updateGeometry();
    }
    return QAbstractButton::event(event);
}

void SettingsPopUpButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const SettingsInk ink = SettingsInk::of(this);
    if (form_.isStill()) {
        SettingsPopLabel::paint(painter, QRectF(rect()), text(), ink);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(SettingsButtonStyle::opacity(isEnabled(), isDown()));
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const auto shape = KitShapes::roundedRect(face, SettingsButtonStyle::kCornerRadius);
    painter.fillPath(shape, ink.surface());
    painter.setPen(QPen(ink.border(), 1));
    painter.drawPath(shape);
    // Takes off the same padding that sizeHint added, which leaves the label the room it measured.
    SettingsPopLabel::paint(
        painter, QRectF(rect()).adjusted(kPopUpPadX, kPopUpPadY, -kPopUpPadX, -kPopUpPadY), text(), ink);
}

}  // namespace ruzovired
