/*
 * Lays out one permission as a row: a symbol tile, a title over a wrapping detail, and at the end
 * either a check mark or a button that runs the caller's action. Whether it is granted is settled
 * at construction and picks both the tile's colours and the end widget. The small private widgets
 * resolve their colours while painting, so a repaint follows the scheme. The row reports its
 * height from its width, because the detail wraps.
 */
#include "chrome/PermissionGrantRow.h"

#include <utility>

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include "chrome/KitFonts.h"
#include "chrome/KitShapes.h"
#include "chrome/KitSymbols.h"
#include "chrome/PanelButton.h"
#include "library/LibraryPalette.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {
namespace {

// The 34 × 34 tile: a rounded square in the grant's colours with the symbol over it.
class PermissionTile final : public QWidget {
  public:
    PermissionTile(QString symbol, bool granted) : symbol_(std::move(symbol)), granted_(granted) {
        setFixedSize(PermissionGrantRow::kTileSide, PermissionGrantRow::kTileSide);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        namespace P = LibraryPalette;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area(rect());
        painter.fillPath(KitShapes::roundedRect(area, 8),
                         (granted_ ? P::okQuiet() : P::surface2()).resolved(this));
        // Painted after the fill so that the 1 px ring lies over its edge, with the same radius of
        // 8.
        painter.fillPath(KitShapes::innerBorder(area, 8, 1),
                         (granted_ ? P::okBorder() : P::border()).resolved(this));
        // A 15 px square centred in the tile: with side 34 the centre is 17, so it runs from 9.5
        // to 24.5.
        const QRectF glyph(area.center() - QPointF(7.5, 7.5), QSizeF(15, 15));
        KitSymbols::draw(painter, glyph, symbol_,
                         (granted_ ? P::statusOkInk() : P::contentMuted()).resolved(this));
    }

  private:
    QString symbol_;
    bool granted_;
};

// Works on a copy of the label's palette and replaces just the text colour, leaving its other
// roles alone.
void setPermissionLabelColour(QLabel& label, const AdaptiveColor& colour) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour.resolved(&label));
    label.setPalette(palette);
}

// A label whose colour follows the palette at each paint (the scheme may change).
class PermissionText final : public QLabel {
  public:
    PermissionText(const QString& text, const QFont& font, const AdaptiveColor& colour)
        : QLabel(text), colour_(colour) {
        setTextFormat(Qt::PlainText);
        setFont(font);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        // Must come before the base class paints, as QLabel takes its text colour from the
        // palette.
        setPermissionLabelColour(*this, colour_);
        QLabel::paintEvent(event);
    }

  private:
    AdaptiveColor colour_;
};

// The granted mark: the check symbol drawn as a shape, so it never depends on a font having the
// character and stays sharp at any device pixel ratio.
class PermissionCheckMark final : public QWidget {
  public:
    PermissionCheckMark() { setFixedSize(kSide, kSide); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset of 2 on each side leaves 14 of the 18 px for the drawing.
        KitSymbols::draw(painter, QRectF(rect()).adjusted(2, 2, -2, -2), QStringLiteral("checkmark"),
                         LibraryPalette::statusOkInk().resolved(this));
    }

  private:
    static constexpr int kSide = 18;
};

}  // namespace

PermissionGrantRow::PermissionGrantRow(const QString& title, const QString& detail, const QString& symbol,
                                       bool granted, std::function<void()> action, QWidget* parent)
    : QWidget(parent), granted_(granted) {
    namespace P = LibraryPalette;
    auto* row = new QHBoxLayout(this);
    // The 34 px tile and the two margins of 13 make the row at least 60 px high; longer text makes
    // it taller.
    row->setContentsMargins(0, 13, 0, 13);
    row->setSpacing(13);
    row->addWidget(makeTile(symbol), 0, Qt::AlignTop);

    // Has no parent yet: adding it to the row's layout below hands it over and makes the labels
    // children of the row.
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(
        new PermissionText(title, KitFonts::font(13.04, KitFonts::Weight::semibold), P::content()));
    auto* detailText = new PermissionText(detail, KitFonts::font(11.76), P::contentMuted());
    detailText->setWordWrap(true);
    texts->addWidget(detailText);
    // Takes up spare height, so the title and detail stay together at the top beside the tile.
    texts->addStretch();
    // The one column with a stretch factor, so it gets the width left over by the tile and the end
    // widget.
    row->addLayout(texts, 1);
    row->addWidget(makeActionSlot(title, std::move(action)), 0, Qt::AlignVCenter);
    // Its height is the one its width needs: wrapping text makes it taller, a container neither
    // squeezes nor stretches it.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    // Without this flag layouts would not ask heightForWidth(), and a detail wrapped in a narrow
    // container could be cut off.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int PermissionGrantRow::heightForWidth(int width) const {
    // Asks the row's own layout, which counts margins, spacing and the wrapped detail at that
    // width.
    return layout()->totalHeightForWidth(width);
}

QSize PermissionGrantRow::sizeHint() const {
    const QSize hint = QWidget::sizeHint();
    // The height is taken for the hinted width, so both values of the hint belong together.
    return {hint.width(), heightForWidth(hint.width())};
}

QWidget* PermissionGrantRow::makeTile(const QString& symbol) {
    // Created without a parent; the constructor's addWidget() makes it a child of the row, which
    // then owns it.
    auto* tile = new PermissionTile(symbol, granted_);
    tile->setAccessibleName(QString());
    return tile;
}

QWidget* PermissionGrantRow::makeActionSlot(const QString& title, std::function<void()> action) {
    // Sets just one of the two members, checkMark_ or allowButton_. A granted row has no button,
    // and the action is dropped unused.
    if (granted_) {
        checkMark_ = new PermissionCheckMark();
        checkMark_->setAccessibleName(title + QStringLiteral(" granted"));
        return checkMark_;
    }
    // The style is the primary kind, not filling its container, in the compact size.
    allowButton_ = new PanelButton(QStringLiteral("Allow…"),
                                   PanelButtonStyle{PanelButtonStyle::Kind::primary, false, true});
    allowButton_->setAccessibleName(QStringLiteral("Allow ") + title);
    // The connection owns the action, moved into the lambda. With the row as context, it ends when
    // the row is destroyed.
    connect(allowButton_, &QAbstractButton::clicked, this, [action = std::move(action)] {
        // Calling an empty std::function would throw std::bad_function_call, so the call depends
        // on this check.
        if (hookInstalledOrLogged(action, "a permission row's Allow"))
            action();
    });
    return allowButton_;
}

}  // namespace ruzovired
