/*
 * Shows text in an adaptive colour by writing the resolved colour into the label's palette just
 * before QLabel paints from it.
 */
#include "chrome/PaletteLabel.h"

namespace ruzovired {

PaletteLabel::PaletteLabel(const QString& text, const QFont& font, AdaptiveColor colour, bool wraps,
                           QWidget* parent)
    : QLabel(text, parent), colour_(colour) {
    // Markup in the text is shown literally, not interpreted.
    setTextFormat(Qt::PlainText);
    setFont(font);
    setWordWrap(wraps);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void PaletteLabel::setColour(AdaptiveColor colour) {
    colour_ = colour;
    update();
}

void PaletteLabel::paintEvent(QPaintEvent* event) {
    const QColor resolved = colour_.resolved(this);
    // Setting a palette can itself ask for a repaint, so it is set just when the colour differs.
    if (palette().color(QPalette::WindowText) != resolved) {
        QPalette adjusted = palette();
        adjusted.setColor(QPalette::WindowText, resolved);
        setPalette(adjusted);
    }
    QLabel::paintEvent(event);
}

}  // namespace ruzovired
