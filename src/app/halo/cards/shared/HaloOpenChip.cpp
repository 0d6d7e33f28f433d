/*
 * Draws a clickable capsule with text, optionally set in from the widget's left edge. Painting and
 * hit testing both take their shape from capsule(), so what is drawn is what can be clicked. A
 * press accepted by hitButton leads to the clicked signal, whose handler runs the stored action.
 */
#include "halo/cards/shared/HaloOpenChip.h"

#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include "chrome/KitShapes.h"
#include "halo/chrome/HaloChrome.h"
#include "library/LibraryPalette.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {

HaloOpenChip::HaloOpenChip(const QString& text, std::function<void()> action, int leadingGap, QWidget* parent)
    : HoverTrackingButton(parent), action_(std::move(action)), leadingGap_(leadingGap) {
    setText(text);
    setFont(HaloChrome::chip());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // The handler reads the action member at each click, so setAction takes effect without
    // reconnecting.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (hookInstalledOrLogged(action_, "an open chip's action")) {
            action_();
        }
    });
}

QString HaloOpenChip::countText(long long count) {
    return QString::number(count) + QStringLiteral(" open");
}

QRectF HaloOpenChip::capsule() const {
    // The gap is taken from the left only, and the capsule is centred vertically if the widget is
    // taller than it.
    return {static_cast<double>(leadingGap_), (height() - kHeight) / 2.0,
            static_cast<double>(width() - leadingGap_), static_cast<double>(kHeight)};
}

QSize HaloOpenChip::sizeHint() const {
    const QFontMetricsF metrics(HaloChrome::chip());
    // With a gap of 6 and a text 30.2 wide this gives 6 + 16 + 31 = 53, which leaves a capsule 47
    // wide.
    return {leadingGap_ + 2 * kSidePadding + static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))),
            kHeight};
}

bool HaloOpenChip::hitButton(const QPoint& pos) const {
    // Clicks in the leading gap or outside the rounded ends do not count as hits on the button.
    return KitShapes::roundedRect(capsule(), kHeight / 2.0).contains(QPointF(pos));
}

void HaloOpenChip::paintEvent(QPaintEvent*) {
    namespace P = LibraryPalette;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = capsule();
    painter.fillPath(KitShapes::roundedRect(shape, kHeight / 2.0),
                     P::content().withOpacity(0.12).resolved(this));
    painter.setFont(HaloChrome::chip());
    painter.setPen(P::content().resolved(this));
    painter.drawText(shape, Qt::AlignCenter | Qt::TextSingleLine, text());
}

}  // namespace ruzovired
