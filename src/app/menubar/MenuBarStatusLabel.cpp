/*
 * Measures and paints the label by hand instead of using child widgets. setLabel stores the state
 * and texts, then asks the layout and the painter to look again. The size hints and paintEvent
 * build on the same font, mark and gaps, so a change to a gap in one place must be made in the
 * other. An elapsed time wins over an upcoming line in both.
 */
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
    // The size hint depends on the texts, so the layout has to ask again; update() covers a change
    // that leaves the size as it was.
    updateGeometry();
    update();
}

QFont MenuBarStatusLabel::textFont() const {
    return KitFonts::monospacedDigits(12, KitFonts::Weight::medium);
}

QSizeF MenuBarStatusLabel::markSize() const {
    // Rendered only to be measured: at ratio 1 the pixel size serves as the logical size, which
    // paintEvent takes from deviceIndependentSize().
    return MenuBarIcon::render(state_, labelMarkHeight, 1, ColorScheme::light).size();
}

double MenuBarStatusLabel::widthBesideTitle() const {
    double width = markSize().width() + 3;
    if (upcoming_ && !upcoming_->suffix.empty()) {
        const QFontMetricsF metrics(textFont());
        // The gaps paintEvent leaves: 4 on each side of the separator, and 1 spare so that
        // rounding does not elide the suffix. With a mark 18 wide, a separator of 4 and a suffix
        // of 40 this comes to 18 + 3 + 4 + 4 + 4 + 40 + 1 = 74.
        width += 4 + metrics.horizontalAdvance(QString::fromStdString(upcoming_->separator)) + 4 +
                 metrics.horizontalAdvance(QString::fromStdString(upcoming_->suffix)) + 1;
    }
    return width;
}

double MenuBarStatusLabel::naturalTitleWidth() const {
    if (!upcoming_)
        return 0;
    return QFontMetricsF(textFont()).horizontalAdvance(QString::fromStdString(upcoming_->title));
}

double MenuBarStatusLabel::titleWidth() const {
    // With 74 taken by the rest and a title of 80, a label 100 wide leaves the title 26, and one
    // 60 wide leaves it 0.
    return std::clamp(width() - widthBesideTitle(), 0.0, naturalTitleWidth());
}

QString MenuBarStatusLabel::shownTitle() const {
    if (!upcoming_ || elapsedSeconds_)
        return {};
    return QFontMetricsF(textFont())
        .elidedText(QString::fromStdString(upcoming_->title), Qt::ElideRight, titleWidth());
}

QSize MenuBarStatusLabel::labelSize(double titleWidth) const {
    const QSizeF mark = markSize();
    const QFontMetricsF metrics(textFont());
    double width = mark.width();
    if (elapsedSeconds_) {
        // The minimum keeps the width steady while short times change: a 30 wide time still takes
        // 3 + 48 beside the mark.
        width += 3 + std::max(labelElapsedMinimum, metrics.horizontalAdvance(QString::fromStdString(
                                                       ElapsedFormatter::string(*elapsedSeconds_))));
    } else if (upcoming_) {
        width = widthBesideTitle() + titleWidth;
    }
    // Rounded up, since a width cut to whole units would elide a title that just fits.
    return QSize(int(std::ceil(width)),
                 std::max(int(std::ceil(mark.height())), int(std::ceil(metrics.height()))));
}

QSize MenuBarStatusLabel::sizeHint() const {
    return labelSize(naturalTitleWidth());
}

// At the least the title's first letters and an ellipsis stay readable.
QSize MenuBarStatusLabel::minimumSizeHint() const {
    const QFontMetricsF metrics(textFont());
    return labelSize(std::min(naturalTitleWidth(), metrics.horizontalAdvance(QStringLiteral("Wxyz\u2026"))));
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
        // Moves on by the room given, not by the width drawn, so the next part starts where the
        // measuring placed it.
        x += width;
    };
    if (elapsedSeconds_) {
        drawText(QString::fromStdString(ElapsedFormatter::string(*elapsedSeconds_)), labelElapsedMinimum * 2);
        return;
    }
    if (!upcoming_)
        return;
    drawText(shownTitle(), titleWidth());
    if (upcoming_->suffix.empty())
        return;
    x += 4;
    // Only the separator is faded; the opacity goes back to 1 before the suffix.
    painter.setOpacity(0.55);
    const QString separator = QString::fromStdString(upcoming_->separator);
    drawText(separator, metrics.horizontalAdvance(separator));
    painter.setOpacity(1);
    x += 4;
    const QString suffix = QString::fromStdString(upcoming_->suffix);
    drawText(suffix, metrics.horizontalAdvance(suffix) + 1);
}

}  // namespace ruzovired
