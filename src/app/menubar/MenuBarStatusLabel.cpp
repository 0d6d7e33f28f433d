#include "menubar/MenuBarStatusLabel.h"

#include <algorithm>
#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include "appearance/AppearanceService.h"
#include "chrome/KitFonts.h"
#include "health/ElapsedFormatter.h"
#include "library/LibraryPalette.h"
#include "menubar/MenuBarIcon.h"

namespace ruzovired {

namespace {

constexpr double labelMarkHeight = 18;
constexpr double labelTitleCap = 138;
constexpr double labelElapsedMinimum = 48;

}  // namespace

MenuBarStatusLabel::MenuBarStatusLabel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void MenuBarStatusLabel::setLabel(MenuBarState state, std::optional<int> elapsedSeconds,
                                  std::optional<Upcoming> upcoming) {
    state_ = state;
    elapsedSeconds_ = elapsedSeconds;
    upcoming_ = std::move(upcoming);
    updateGeometry();
    update();
}

QFont MenuBarStatusLabel::textFont() const {
    return KitFonts::monospacedDigits(12, KitFonts::Weight::medium);
}

double MenuBarStatusLabel::titleWidth() const {
    if (!upcoming_)
        return 0;
    return std::min(labelTitleCap,
                    QFontMetricsF(textFont()).horizontalAdvance(QString::fromStdString(upcoming_->title)));
}

QSize MenuBarStatusLabel::sizeHint() const {
    const QImage mark = MenuBarIcon::render(state_, labelMarkHeight, 1, ColorScheme::light);
    double width = mark.width();
    const QFontMetricsF metrics(textFont());
    if (elapsedSeconds_) {
        width += 3 + std::max(labelElapsedMinimum, metrics.horizontalAdvance(QString::fromStdString(
                                                       ElapsedFormatter::string(*elapsedSeconds_))));
    } else if (upcoming_) {
        width += 3 + titleWidth();
        if (!upcoming_->suffix.empty())
            width += 4 + metrics.horizontalAdvance(QString::fromStdString(upcoming_->separator)) + 4 +
                     metrics.horizontalAdvance(QString::fromStdString(upcoming_->suffix));
    }
    return QSize(int(std::ceil(width)), std::max(mark.height(), int(std::ceil(metrics.height()))));
}

void MenuBarStatusLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = AppearanceService::scheme(this);
    const QImage mark = MenuBarIcon::render(state_, labelMarkHeight, devicePixelRatioF(), scheme);
    const QSizeF markSize = mark.deviceIndependentSize();
    painter.drawImage(QPointF(0, (height() - markSize.height()) / 2), mark);
    painter.setFont(textFont());
    painter.setPen(scheme == ColorScheme::light ? QColor(Qt::black) : QColor(Qt::white));
    const QFontMetricsF metrics(painter.font());
    double x = markSize.width() + 3;
    const auto drawText = [&](const QString& text, double width) {
        painter.drawText(QRectF(x, 0, width, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(text, Qt::ElideRight, width));
        x += width;
    };
    if (elapsedSeconds_) {
        drawText(QString::fromStdString(ElapsedFormatter::string(*elapsedSeconds_)), labelElapsedMinimum * 2);
        return;
    }
    if (!upcoming_)
        return;
    drawText(QString::fromStdString(upcoming_->title), titleWidth());
    if (upcoming_->suffix.empty())
        return;
    x += 4;
    painter.setOpacity(0.55);
    const QString separator = QString::fromStdString(upcoming_->separator);
    drawText(separator, metrics.horizontalAdvance(separator));
    painter.setOpacity(1);
    x += 4;
    const QString suffix = QString::fromStdString(upcoming_->suffix);
    drawText(suffix, metrics.horizontalAdvance(suffix) + 1);
}

}  // namespace ruzovired
