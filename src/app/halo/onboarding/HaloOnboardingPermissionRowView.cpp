/*
 * Builds one permission row in its constructor and does not change it afterwards; the owner makes
 * a new row when the grants change. The line runs from the symbol tile through the title and
 * detail to a button or a check mark, and the accessors report which optional parts were made,
 * null standing for absent.
 */
#include "halo/onboarding/HaloOnboardingPermissionRowView.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include "chrome/KitFonts.h"
#include "chrome/KitSymbols.h"
#include "chrome/PanelRule.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/cards/shared/HaloParagraph.h"
#include "halo/chrome/HaloButton.h"
#include "halo/signin/HaloSymbolGlyph.h"
#include "library/LibraryPalette.h"

namespace ruzovired {
namespace {

namespace P = LibraryPalette;

constexpr double permissionTileRadius = 6;
constexpr int permissionGlyphSide = 13;

// The rounded tile behind a permission's symbol: green with a border once granted, a faint wash
// while missing.
class OnboardingPermissionTile : public QWidget {
  public:
    OnboardingPermissionTile(const QString& symbol, bool granted) : granted_(granted) {
        setFixedSize(HaloOnboardingPermissionRowView::kTileSide, HaloOnboardingPermissionRowView::kTileSide);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(
            new HaloSymbolGlyph(symbol, granted ? P::statusOkInk() : P::contentMuted(), permissionGlyphSide),
            0, Qt::AlignCenter);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect());
        painter.setPen(Qt::NoPen);
        // Colours are resolved against this widget at each paint, so they are not fixed when the
        // tile is built.
        painter.setBrush(granted_ ? P::okQuiet().resolved(this)
                                  : P::content().withOpacity(0.08).resolved(this));
        painter.drawRoundedRect(box, permissionTileRadius, permissionTileRadius);
        if (granted_) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(P::okBorder().resolved(this), 1));
            // A 1 wide pen is centred on its path, so the path moves in by half. For the 22 wide
            // tile it runs from 0.5 to 21.5 and the stroke fills 0 to 1 and 21 to 22; radius 5.5
            // keeps the outer corner at 6.
            painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), permissionTileRadius - 0.5,
                                    permissionTileRadius - 0.5);
        }
    }

  private:
    bool granted_;
};

}  // namespace

HaloOnboardingPermissionRowView::HaloOnboardingPermissionRowView(HaloOnboardingView::PermissionRow row,
                                                                 bool isFirst, QWidget* parent)
    : QWidget(parent), row_(std::move(row)), topInset_(isFirst ? 2 : 9) {
    // The parameter row has been moved from by now, so the body reads row_.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!isFirst) {
        divider_ = new PanelRule;
        column->addWidget(divider_);
    }
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, topInset_, 0, 9);
    line->setSpacing(10);
    line->addWidget(new OnboardingPermissionTile(QString::fromStdString(row_.tileSymbol()), row_.isGranted),
                    0, Qt::AlignVCenter);

    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(1);
    auto* title = new HaloElidedLabel(KitFonts::font(12.5, KitFonts::Weight::semibold), P::content());
    title->setText(QString::fromStdString(row_.title));
    text->addWidget(title);
    const QFont detailFont =
        KitFonts::font(11.5, row_.detailIsWarning ? KitFonts::Weight::semibold : KitFonts::Weight::regular);
    const AdaptiveColor detailColour = row_.detailIsWarning ? P::statusWarnInk() : P::contentMuted();
    detail_ = new HaloParagraph({detailFont, detailColour, detailFont, detailColour, 2});
    detail_->setPlainText(row_.detail);
    text->addWidget(detail_);
    // Stretch 1 gives the text the spare width, which pushes the button or check mark to the right
    // edge.
    line->addLayout(text, 1);

    // The presence of a control, not isGranted, decides between the two, so exactly one of button_
    // and check_ is set.
    if (row_.control) {
        button_ = new HaloButton(QString::fromStdString(row_.control->title), row_.control->kind,
                                 row_.control->perform);
        button_->setControlSize(HaloButton::ControlSize::small);
        button_->setAccessibleName(QString::fromStdString(row_.accessibilityLabel()));
        line->addWidget(button_, 0, Qt::AlignVCenter);
    } else {
        check_ = new HaloSymbolGlyph("checkmark", P::statusOkInk(), 12);
        check_->setAccessibleName(QString::fromStdString(row_.accessibilityLabel()));
        line->addWidget(check_, 0, Qt::AlignVCenter);
        // Holds the check mark 4 off the edge that a button reaches.
        line->addSpacing(4);
    }
    // The line has no parent until now; adding it to the column gives its widgets to this row.
    column->addLayout(line);
    setAccessibleName(QString::fromStdString(row_.title));
}

int HaloOnboardingPermissionRowView::topInset() const {
    return topInset_;
}

}  // namespace ruzovired
