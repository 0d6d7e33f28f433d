/*
 * Draws a key text inside a rounded outline, in a widget sized to that text. The size hint and the
 * painting use the same font and margins, so they must change together.
 */
#include "settings/kit/SettingsKeyHint.h"

#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include "chrome/KitFonts.h"
#include "settings/kit/SettingsInk.h"

namespace ruzovired {

namespace {

QFont settingsKeyHintFont() {
    return KitFonts::monospacedDigits(11.76, KitFonts::Weight::medium);
}

}  // namespace

SettingsKeyHint::SettingsKeyHint(const QString& keys, QWidget* parent) : QWidget(parent), keys_(keys) {
    setAccessibleName(keys);
    // Fixed in both directions, so a layout keeps the widget at its size hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SettingsKeyHint::sizeHint() const {
    const QFontMetricsF metrics(settingsKeyHintFont());
    // The 12 is 6 on each side and the 4 is 2 above and below, matching the text rectangle in
    // paintEvent. A text 30.2 wide gives 42.2, rounded up to 43.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(keys_) + 12)),
            static_cast<int>(std::ceil(metrics.height() + 4))};
}

void SettingsKeyHint::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto ink = SettingsInk::of(this);
    painter.setFont(settingsKeyHintFont());
    painter.setPen(ink.contentMuted());
    painter.drawText(QRectF(rect()).adjusted(6, 2, -6, -2), Qt::AlignCenter, keys_);
    QPainterPath cap;
    cap.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    // Replaces the text pen. No brush is set, so the path is only outlined and the text drawn
    // before it stays visible.
    painter.setPen(QPen(ink.border(), 1));
    painter.drawPath(cap);
}

}  // namespace ruzovired
