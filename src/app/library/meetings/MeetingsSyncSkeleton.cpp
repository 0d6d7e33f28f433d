#include "library/meetings/MeetingsSyncSkeleton.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include "chrome/KitFonts.h"
#include "library/LibraryPalette.h"
#include "library/MeetingsList.h"
#include "library/meetings/MeetingsMotion.h"
#include "settings/kit/SettingsInk.h"

namespace ruzovired {

namespace {

constexpr double kSkeletonRowHeight = 30 + 18;

QFont meetingsSkeletonTitleFont() {
    return KitFonts::font(11.76, KitFonts::Weight::semibold);
}

// Top inset of 16, one line of text and a gap of 6. The 2 + 14 must match the title rectangle in
// paintEvent, or the rows drift from the title.
double meetingsSkeletonTitleHeight() {
    return 2 + 14 + QFontMetricsF(meetingsSkeletonTitleFont()).height() + 6;
}

}  // namespace

MeetingsSyncSkeleton::MeetingsSyncSkeleton(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QString::fromUtf8(MeetingsList::syncingTitle.data(),
                                        static_cast<int>(MeetingsList::syncingTitle.size())));
    connect(&pulse_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // The callback asks for a repaint itself, because a pulse that is not running sends no
    // valueChanged to cause one.
    MeetingsMotion::follow(this, [this] {
        MeetingsMotion::startLoop(pulse_, this, 700, true);
        update();
    });
}

double MeetingsSyncSkeleton::rowOpacity() const {
    if (!isPulsing()) {
        return 1.0;
    }
    // A pulse value of 0 gives 1.0, 0.5 gives 0.725 and 1 gives 0.45.
    return 1.0 - (1.0 - kDimOpacity) * pulse_.currentValue().toDouble();
}

QSize MeetingsSyncSkeleton::sizeHint() const {
    return {400, static_cast<int>(meetingsSkeletonTitleHeight() + kRows * kSkeletonRowHeight)};
}

void MeetingsSyncSkeleton::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    MeetingsMotion::startLoop(pulse_, this, 700, true);
}

void MeetingsSyncSkeleton::hideEvent(QHideEvent* event) {
    pulse_.stop();
    QWidget::hideEvent(event);
}

void MeetingsSyncSkeleton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto ink = SettingsInk::of(this);
    painter.setFont(meetingsSkeletonTitleFont());
    painter.setPen(ink.contentMuted());
    const QFontMetricsF metrics(meetingsSkeletonTitleFont());
    painter.drawText(QRectF(28, 2 + 14, width() - 56, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     accessibleName());
    const QColor fill = LibraryPalette::placeholder().resolved(ink.scheme);
    // Set only after the title is drawn, so the text keeps full strength while the rows dim.
    painter.setOpacity(rowOpacity());
    double y = meetingsSkeletonTitleHeight();
    for (int index = 0; index < kRows; ++index) {
        const double top = y + 9;
        const double left = 28;
        const double right = width() - 28.0;
        QPainterPath tile;
        tile.addRoundedRect(QRectF(left, top, 30, 30), 8, 8);
        painter.fillPath(tile, fill);
        const double flexLeft = left + 30 + 12;
        // At width 400, right is 372 and flexLeft 70, which leaves 238; row 0's first bar takes
        // 0.40 of that, 95.2. Below width 162 the clamp stops the bars from getting a negative
        // width.
        const double flexWidth = std::max(0.0, right - 52 - 12 - flexLeft);
        QPainterPath bars;
        // Integer division makes (30 - 27) / 2 equal 1. The second bar's offset of 18 is the first
        // bar's height of 11 plus the gap of 7.
        const double barsTop = top + (30 - (11 + 7 + 9)) / 2;
        bars.addRoundedRect(QRectF(flexLeft, barsTop, firstBar(index) * flexWidth, 11), 6, 6);
        bars.addRoundedRect(QRectF(flexLeft, barsTop + 18, secondBar(index) * flexWidth, 9), 6, 6);
        painter.fillPath(bars, fill);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(right - 52, top + 4, 52, 22), 11, 11);
        painter.fillPath(capsule, fill);
        y += kSkeletonRowHeight;
    }
}

}  // namespace ruzovired
