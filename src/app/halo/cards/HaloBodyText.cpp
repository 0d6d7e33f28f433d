/*
 * Measures and paints a wrapped sentence through the same `layOut`, so the height given to the
 * parent layout matches what is drawn. The layout is built anew on each call, and nothing is
 * cached between them.
 */
#include "halo/cards/HaloBodyText.h"

#include <cmath>

#include <QtGui/QPainter>
#include <QtGui/QTextLayout>

namespace ruzovired {

HaloBodyText::HaloBodyText(const QFont& font, AdaptiveColor colour, double extraLineSpacing, QWidget* parent)
    : QWidget(parent), colour_(std::move(colour)), extraLineSpacing_(extraLineSpacing) {
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void HaloBodyText::setText(const QString& text, const QString& boldLead) {
    if (text == text_ && boldLead == boldLead_) {
        return;
    }
    text_ = text;
    boldLead_ = boldLead;
    // Lead and text are joined without a separator, here and in the layout, so the caller supplies
    // any space between them.
    setAccessibleName(boldLead + text);
    // The new text may need another height, so the parent layout has to ask again; a repaint alone
    // would keep the old size.
    updateGeometry();
    update();
}

double HaloBodyText::layOut(double width, QPainter* painter) const {
    QTextLayout layout(boldLead_ + text_, font());
    if (!boldLead_.isEmpty()) {
        QTextLayout::FormatRange bold;
        bold.start = 0;
        bold.length = static_cast<int>(boldLead_.size());
        bold.format.setFontWeight(QFont::Bold);
        layout.setFormats({bold});
    }
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    bool first = true;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(std::max(width, 1.0));
        // Extra space goes between lines only: three 20 px lines with 3 px extra sit at 0, 23 and
        // 46 and give a height of 66.
        if (!first) {
            y += extraLineSpacing_;
        }
        line.setPosition(QPointF(0, y));
        y += line.height();
        first = false;
    }
    layout.endLayout();
    if (painter) {
        layout.draw(painter, QPointF(0, 0));
    }
    return y;
}

int HaloBodyText::lineCount(int width) const {
    QTextLayout layout(boldLead_ + text_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int count = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(width, 1));
        ++count;
    }
    layout.endLayout();
    return count;
}

int HaloBodyText::heightForWidth(int width) const {
    // Rounded up, since 45.2 px cut to 45 would clip the last line.
    return static_cast<int>(std::ceil(layOut(width, nullptr)));
}

QSize HaloBodyText::sizeHint() const {
    // At least 100 px, so a still narrow widget does not ask for a very tall column.
    const int width = std::max(this->width(), 100);
    return {width, heightForWidth(width)};
}

QSize HaloBodyText::minimumSizeHint() const {
    // Zero width lets a layout shrink the text freely, while the height still holds every line at
    // the current width.
    return {0, heightForWidth(std::max(width(), 1))};
}

void HaloBodyText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(colour_.resolved(this));
    layOut(width(), &painter);
}

}  // namespace ruzovired
