/*
 * Builds the two pieces that the confirmation cards share, a wrapped text line and a trailing
 * button row; the line's colour is kept unresolved and looked up at each paint.
 */
#include "library/sheets/LibrarySheetText.h"

#include "chrome/KitFonts.h"
#include "library/LibraryPalette.h"

namespace ruzovired::LibrarySheetText {

namespace {

// Takes its colour from the scheme it is drawn in.
class LibrarySheetLine final : public QLabel {
  public:
    LibrarySheetLine(const QString& text, const AdaptiveColor& color, QWidget* parent)
        : QLabel(text, parent), color_(color) {}

  protected:
    void paintEvent(QPaintEvent* event) override {
        // Changes only the text colour in a copy of the palette, and does so before QLabel paints,
        // since QLabel reads its colour from there.
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, color_.resolved(this));
        setPalette(palette);
        QLabel::paintEvent(event);
    }

  private:
    AdaptiveColor color_;
};

}  // namespace

QLabel* line(std::string_view text, bool isTitle, QWidget* parent) {
    const auto& color = isTitle ? LibraryPalette::content() : LibraryPalette::contentMuted();
    auto* label = new LibrarySheetLine(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                                       color, parent);
    // QLabel's default format would render text that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    // Wrapping also gives the label a height that depends on its width, which the overlay relies
    // on to size the card.
    label->setWordWrap(true);
    // The cards' text is the body size of the windows, above the buttons' 11.
    label->setFont(KitFonts::font(13, isTitle ? KitFonts::Weight::semibold : KitFonts::Weight::regular));
    return label;
}

QHBoxLayout* buttons(LibraryButton* cancel, LibraryButton* confirm) {
    // The row has no parent until the caller adds it to a layout, as sheetColumn does.
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // The stretch takes all the spare width, which pushes both buttons to the trailing edge.
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(confirm);
    return row;
}

}  // namespace ruzovired::LibrarySheetText
