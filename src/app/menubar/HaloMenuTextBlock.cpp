#include "menubar/HaloMenuTextBlock.h"

#include <cmath>

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>

namespace ruzovired {

namespace {

// No mnemonic flag: an ampersand in other people's text is drawn as it is.
constexpr int plainFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

}  // namespace

HaloMenuTextBlock::HaloMenuTextBlock(const QString& text, const QFont& font, double width)
    : layout_(std::make_shared<QTextLayout>(text, font)) {
    layOut(width);
    // Plain text takes the height the toolkit's own labels give it, line spacing included.
    height_ =
        QFontMetrics(font).boundingRect(QRect(0, 0, int(width), 1 << 20), Qt::TextWordWrap, text).height();
}

HaloMenuTextBlock::HaloMenuTextBlock(const EmphasisedText& runs, const QFont& font, double width) {
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const auto& run : runs) {
        const QString part = QString::fromStdString(run.text);
        if (run.strong) {
            QTextLayout::FormatRange range;
            range.start = int(text.size());
            range.length = int(part.size());
            range.format.setFontWeight(QFont::Bold);
            formats.append(range);
        }
        text += part;
    }
    layout_ = std::make_shared<QTextLayout>(text, font);
    layout_->setFormats(formats);
    layOut(width);
}

void HaloMenuTextBlock::layOut(double width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_->setTextOption(option);
    layout_->setCacheEnabled(true);
    layout_->beginLayout();
    for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height_));
        height_ += line.height();
    }
    layout_->endLayout();
    // Whole pixels, as the widgets' text measures give, so blocks below start on a pixel row.
    height_ = std::ceil(height_);
}

void HaloMenuTextBlock::draw(QPainter& painter, QPointF topLeft, const QColor& color) const {
    painter.save();
    painter.setPen(color);
    if (layout_) {
        layout_->draw(&painter, topLeft);
    } else {
        painter.setFont(font_);
        painter.drawText(QRectF(topLeft, QSizeF(width_, height_)), plainFlags, plain_);
    }
    painter.restore();
}

}  // namespace ruzovired
