/*
 * Fills an accent disc and centres the initials in the same rectangle, so text and disc move
 * together.
 */
#include "settings/panes/AccountAvatar.h"

#include <QtGui/QPainter>

#include "chrome/KitFonts.h"
#include "settings/kit/SettingsInk.h"

namespace ruzovired {

AccountAvatar::AccountAvatar(QString initials, QWidget* parent)
    : QWidget(parent), initials_(std::move(initials)) {
    // Keeps a layout from stretching the widget beyond its 58 × 44 size hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AccountAvatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Extra height only shifts the disc: at a height of 60 it starts at (60 - 44) / 2 = 8.
    const QRectF disc(kLead, (height() - kDiameter) / 2.0, kDiameter, kDiameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SettingsInk::accent());
    painter.drawEllipse(disc);
    painter.setFont(KitFonts::font(13.04, KitFonts::Weight::bold));
    painter.setPen(Qt::white);
    painter.drawText(disc, Qt::AlignCenter, initials_);
}

}  // namespace ruzovired
