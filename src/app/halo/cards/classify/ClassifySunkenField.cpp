/*
 * Frames a line edit and pairs it with a label that stands in for it while a snapshot renders.
 * Both sit in one layout, and the show event picks which of them is visible. setText feeds both,
 * whereas typing changes only the edit and goes out through textEdited, so the label catches up at
 * the next setText.
 */
#include "halo/cards/classify/ClassifySunkenField.h"

#include <cmath>

#include <QtCore/QEvent>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>

#include "appearance/AppearanceService.h"
#include "chrome/KitFonts.h"
#include "chrome/KitShapes.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

namespace {

constexpr double kSunkenFieldRadius = 6;
constexpr int kSunkenFieldSideInset = 10;
constexpr int kSunkenFieldVerticalInset = 7;

const QFont& sunkenFieldFont() {
    static const QFont font = KitFonts::font(12);
    return font;
}

}  // namespace

ClassifySunkenField::ClassifySunkenField(const QString& placeholder, QWidget* parent)
    : QWidget(parent),
      placeholder_(placeholder),
      edit_(new QLineEdit),
      static_(new HaloElidedLabel(sunkenFieldFont(), LibraryPalette::content())) {
    edit_->setFrame(false);
    edit_->setFont(sunkenFieldFont());
    edit_->setPlaceholderText(placeholder);
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Focus changes reach the edit, not this widget, yet this widget paints the outline that
    // depends on them.
    edit_->installEventFilter(this);
    static_->hide();
    // One height for both children keeps the field's size the same whichever is shown: a line of
    // 15 makes a field of 29.
    const int lineHeight = static_cast<int>(std::ceil(QFontMetricsF(sunkenFieldFont()).height()));
    edit_->setFixedHeight(lineHeight);
    static_->setFixedHeight(lineHeight);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kSunkenFieldSideInset, kSunkenFieldVerticalInset, kSunkenFieldSideInset,
                               kSunkenFieldVerticalInset);
    // Adding the children to this widget's layout gives them their parent, which then owns them.
    layout->addWidget(edit_);
    layout->addWidget(static_);
    setFixedHeight(lineHeight + 2 * kSunkenFieldVerticalInset);

    // QLineEdit emits textEdited for the user's edits only, so a setText from the owner does not
    // come back as typing.
    connect(edit_, &QLineEdit::textEdited, this, &ClassifySunkenField::textEdited);
    connect(edit_, &QLineEdit::returnPressed, this, &ClassifySunkenField::returnPressed);
}

void ClassifySunkenField::setText(const QString& text) {
    // QLineEdit::setText moves the caret to the end and drops the selection, even for equal text.
    if (edit_->text() != text) {
        edit_->setText(text);
    }
    // Runs for equal text too, since after typing the edit already holds the text but the label
    // does not.
    showStaticText();
}

bool ClassifySunkenField::isFocused() const {
    return edit_->hasFocus();
}

void ClassifySunkenField::showStaticText() {
    const QString text = edit_->text();
    static_->setText(text.isEmpty() ? placeholder_ : text);
    static_->setColour(text.isEmpty() ? LibraryPalette::contentFaint() : LibraryPalette::content());
}

void ClassifySunkenField::showEvent(QShowEvent* event) {
    // Decided at the show: the snapshot flag is set on the card after it is
    // built.
    const bool snapshot = AppearanceService::isSnapshotRendering(this);
    edit_->setVisible(!snapshot);
    static_->setVisible(snapshot);
    QWidget::showEvent(event);
}

bool ClassifySunkenField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        update();
    }
    // Passed on unfiltered, so the edit still handles its own focus change.
    return QWidget::eventFilter(watched, event);
}

void ClassifySunkenField::paintEvent(QPaintEvent*) {
    namespace P = LibraryPalette;
    // The field's colours follow the scheme it draws in.
    QPalette colours = edit_->palette();
    // A transparent base lets the sunken fill painted below show through the edit.
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, P::content().resolved(this));
    colours.setColor(QPalette::PlaceholderText, P::contentFaint().resolved(this));
    // Setting a palette asks for a repaint, so doing it at each paint could keep the field
    // repainting without end.
    if (colours != edit_->palette()) {
        edit_->setPalette(colours);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1 px outline on the edge pixels, so none of it is cut off.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = KitShapes::roundedRect(area, kSunkenFieldRadius);
    painter.fillPath(shape, P::bgSunken().resolved(this));
    painter.strokePath(shape, QPen((isFocused() ? P::borderStrong() : P::border()).resolved(this), 1));
}

}  // namespace ruzovired
