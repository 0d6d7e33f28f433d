/*
 * Lays out and paints wrapped text made of plain and strong runs. Line counts, heights, size hints
 * and painting all go through laidOut, so the measured height matches what is drawn at the same
 * width. No layout is kept: each call builds a new one from the current runs and style. Changing
 * either therefore only has to announce new geometry and a repaint.
 */
#include "halo/cards/shared/HaloParagraph.h"

#include <cmath>

#include <QtGui/QPainter>
#include <QtGui/QTextLayout>

namespace ruzovired {

HaloParagraph::HaloParagraph(Style style, QWidget* parent) : QWidget(parent), style_(std::move(style)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets parent layouts ask for a height at a given width; without it they would rely on the
    // size hint alone.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFont(style_.font);
}

HaloParagraph::~HaloParagraph() = default;

void HaloParagraph::setRuns(EmphasisedText runs) {
    // Setting equal runs again costs no relayout or repaint.
    if (runs == runs_) {
        return;
    }
    runs_ = std::move(runs);
    updateGeometry();
    update();
}

void HaloParagraph::setStyle(Style style) {
    style_ = std::move(style);
    setFont(style_.font);
    updateGeometry();
    update();
}

std::unique_ptr<QTextLayout> HaloParagraph::laidOut(double width, double* height) const {
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const auto& run : runs_) {
        // Format ranges count QString's UTF-16 units, so positions are taken after conversion and
        // not from the UTF-8 string. The line break replacement is one unit for one and keeps them
        // valid.
        QString piece = QString::fromStdString(run.text);
        // A line break in the text breaks the line.
        piece.replace(QLatin1Char('\n'), QChar::LineSeparator);
        if (run.strong && !piece.isEmpty()) {
            QTextCharFormat format;
            format.setFont(style_.strongFont);
            format.setForeground(style_.strongColour.resolved(this));
            // The text's size before the piece is appended is where the piece starts, so the range
            // must be recorded first.
            formats.push_back({static_cast<int>(text.size()), static_cast<int>(piece.size()), format});
        }
        text += piece;
    }
    auto layout = std::make_unique<QTextLayout>(text, style_.font);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setFormats(formats);
    layout->beginLayout();
    double y = 0;
    int lines = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        if (lines > 0) {
            // The extra space goes between lines only: three lines of 16 with a spacing of 4 need
            // 56, not 60.
            y += style_.lineSpacing;
        }
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++lines;
    }
    layout->endLayout();
    if (height) {
        *height = y;
    }
    return layout;
}

int HaloParagraph::lineCount(int width) const {
    return laidOut(width, nullptr)->lineCount();
}

int HaloParagraph::heightForWidth(int width) const {
    double height = 0;
    laidOut(width, &height);
    return static_cast<int>(std::ceil(height));
}

QSize HaloParagraph::sizeHint() const {
    // Natural width of one line, capped at a card's body.
    constexpr int kWidest = 360;
    double height = 0;
    // The width is large enough that ordinary text does not wrap, so the first line shows its
    // natural width.
    const auto layout = laidOut(1.0e6, &height);
    const int natural =
        layout->lineCount() > 0 ? static_cast<int>(std::ceil(layout->lineAt(0).naturalTextWidth())) : 0;
    const int width = std::min(natural, kWidest);
    // The height is measured again at the capped width: text 500 wide is given 360 and wraps.
    return {width, heightForWidth(width)};
}

QSize HaloParagraph::minimumSizeHint() const {
    // No minimum is imposed here; the height the text needs is reported through heightForWidth.
    return {0, 0};
}

void HaloParagraph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // This pen colours the plain runs; strong runs carry their own foreground in their format.
    painter.setPen(style_.colour.resolved(this));
    laidOut(width(), nullptr)->draw(&painter, QPointF(0, 0));
}

}  // namespace ruzovired
