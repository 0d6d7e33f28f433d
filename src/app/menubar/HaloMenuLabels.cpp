/*
 * Builds the text labels for the status menu's views, both kinds through one helper that fixes the
 * plain-text format, the font and the text. A label keeps its colour unresolved and looks it up at
 * each paint, writing it into its own palette just before the normal drawing. The parent passed in
 * owns the label.
 */
#include "menubar/HaloMenuLabels.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPalette>
#include <QtWidgets/QLabel>

namespace ruzovired {

namespace {

// Resolves its colour for the scheme it is drawn in, so a scheme forced or changed later holds.
class HaloMenuLabel final : public QLabel {
  public:
    HaloMenuLabel(AdaptiveColor color, QWidget* parent) : QLabel(parent), color_(std::move(color)) {}

  protected:
    void paintEvent(QPaintEvent* event) override {
        const QColor wanted = color_.resolved(this);
        // Setting a palette asks for another repaint, so it is done on a difference alone; it
        // precedes the base call so that this very paint shows the new colour.
        if (palette().color(QPalette::WindowText) != wanted) {
            QPalette changed = palette();
            changed.setColor(QPalette::WindowText, wanted);
            setPalette(changed);
        }
        QLabel::paintEvent(event);
    }

  private:
    AdaptiveColor color_;
};

QLabel* haloMenuNewLabel(const std::string& text, const QFont& font, const AdaptiveColor& color,
                         QWidget* parent) {
    auto* label = new HaloMenuLabel(color, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setText(QString::fromStdString(text));
    return label;
}

}  // namespace

QLabel* HaloMenuLabels::plain(const std::string& text, const QFont& font, const AdaptiveColor& color,
                              QWidget* parent, Qt::TextElideMode elide, int width) {
    auto* label = haloMenuNewLabel(text, font, color, parent);
    if (elide != Qt::ElideNone) {
        const QString full = QString::fromStdString(text);
        // The cut is made once for the given width, so a label resized later keeps the same
        // shortened text.
        label->setText(QFontMetrics(font).elidedText(full, elide, width));
    }
    return label;
}

QLabel* HaloMenuLabels::wrapping(const std::string& text, const QFont& font, const AdaptiveColor& color,
                                 QWidget* parent) {
    auto* label = haloMenuNewLabel(text, font, color, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace ruzovired
