/*
 * Measures a text when the block is made and draws it later from that result. Both constructors
 * first look up a key built from the text, font and width in one process-wide table and measure
 * only on a miss. The plain constructor keeps just a height and lets the painter wrap the text
 * again when drawing; the emphasised one shares a finished layout among the blocks with the same
 * key.
 */
#include "menubar/HaloMenuTextBlock.h"

#include <cmath>
#include <unordered_map>

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>

namespace ruzovired {

namespace {

// No mnemonic flag: an ampersand in other people's text is drawn as it is.
constexpr int textBlockFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
// Enough for every fixed text of the menu and a few changing ones; past it the kept ones go.
constexpr std::size_t textBlockKept = 128;

struct TextBlockMeasure {
    std::shared_ptr<const QTextLayout> layout;
    double height = 0;
};

std::unordered_map<QString, TextBlockMeasure>& textBlockMeasures() {
    static std::unordered_map<QString, TextBlockMeasure> measures;
    return measures;
}

QString textBlockKey(const QString& text, const QFont& font, double width, QChar kind) {
    // The kind letter keeps plain and emphasised entries apart, since a plain entry has no layout
    // to hand out. The 0x1f separator ends the width's digits: width 30 with text "5a" must not
    // read like width 305 with text "a".
    return kind + font.key() + QChar(0x1f) + QString::number(width) + QChar(0x1f) + text;
}

const TextBlockMeasure& textBlockKeep(const QString& key, TextBlockMeasure measure) {
    auto& measures = textBlockMeasures();
    // A full table is emptied at once, without picking the oldest. Blocks already made are
    // unaffected, as they hold their own height and a share of the layout.
    if (measures.size() >= textBlockKept)
        measures.clear();
    return measures.emplace(key, std::move(measure)).first->second;
}

std::shared_ptr<const QTextLayout> textBlockLayOut(const QString& text, const QFont& font,
                                                   const QList<QTextLayout::FormatRange>& formats,
                                                   double width, double& height) {
    auto layout = std::make_shared<QTextLayout>(text, font);
    layout->setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    // Without the cache the layout drops most of its shaping at `endLayout` and would redo it on
    // every draw.
    layout->setCacheEnabled(true);
    height = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        // The width has to be set before the height is read: it decides which words the line
        // takes, and so how tall it is.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout->endLayout();
    // Whole pixels, as the widgets' text measures give, so blocks below start on a pixel row.
    height = std::ceil(height);
    return layout;
}

}  // namespace

HaloMenuTextBlock::HaloMenuTextBlock(const QString& text, const QFont& font, double width)
    : plain_(text), font_(font), width_(width) {
    const QString key = textBlockKey(text, font, width, QChar('p'));
    const auto kept = textBlockMeasures().find(key);
    if (kept != textBlockMeasures().end()) {
        height_ = kept->second.height;
        return;
    }
    // The rectangle's height is only a very large bound, so that the width alone decides the
    // wrapping.
    height_ =
        QFontMetrics(font).boundingRect(QRect(0, 0, int(width), 1 << 20), textBlockFlags, text).height();
    textBlockKeep(key, {nullptr, height_});
}

HaloMenuTextBlock::HaloMenuTextBlock(const EmphasisedText& runs, const QFont& font, double width)
    : font_(font), width_(width) {
    QString text;
    QString marks;
    QList<QTextLayout::FormatRange> formats;
    for (const auto& run : runs) {
        const QString part = QString::fromStdString(run.text);
        if (run.strong) {
            QTextLayout::FormatRange range;
            // Positions count UTF-16 units of the joined text: "Hi " followed by a strong "Bob"
            // gives start 3, length 3 and the mark "3,3;".
            range.start = int(text.size());
            range.length = int(part.size());
            range.format.setFontWeight(QFont::Bold);
            formats.append(range);
            marks += QString::number(range.start) + QChar(',') + QString::number(range.length) + QChar(';');
        }
        text += part;
    }
    // The marks belong to the key because bold letters have other widths: the same words with
    // another stretch set bold may wrap differently.
    const QString key = textBlockKey(marks + QChar(0x1f) + text, font, width, QChar('e'));
    const auto kept = textBlockMeasures().find(key);
    if (kept != textBlockMeasures().end()) {
        layout_ = kept->second.layout;
        height_ = kept->second.height;
        return;
    }
    layout_ = textBlockLayOut(text, font, formats, width, height_);
    textBlockKeep(key, {layout_, height_});
}

void HaloMenuTextBlock::draw(QPainter& painter, QPointF topLeft, const QColor& color) const {
    painter.save();
    painter.setPen(color);
    if (layout_) {
        layout_->draw(&painter, topLeft);
    } else {
        painter.setFont(font_);
        painter.drawText(QRectF(topLeft, QSizeF(width_, height_)), textBlockFlags, plain_);
    }
    painter.restore();
}

}  // namespace ruzovired
