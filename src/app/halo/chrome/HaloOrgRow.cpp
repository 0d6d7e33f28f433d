/*
 * Draws a clickable workspace row by hand: badge with initials, name, and a chevron while enabled.
 * The name is stored escaped as the button's text and unescaped again for measuring and drawing.
 * Enabled, pressed and hover state are read on each paint and decide the opacity, inks and scale.
 */
#include "halo/chrome/HaloOrgRow.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include "chrome/KitFonts.h"
#include "chrome/KitShapes.h"
#include "chrome/KitSymbols.h"
#include "halo/chrome/HaloChrome.h"
#include "library/LibraryPalette.h"

namespace ruzovired {
namespace {

constexpr double kOrgRowInset = 12;
constexpr double kOrgRowSpacing = 10;
constexpr double kOrgBadgeSide = 20;
constexpr double kOrgChevronSide = 10;

const QFont& orgBadgeFont() {
    static const QFont font = KitFonts::font(9.5, KitFonts::Weight::bold);
    return font;
}

// The button's text holds "&&" for each "&" of the name, so a workspace name never marks a
// keyboard mnemonic; what is drawn and measured is the name itself.
QString orgRowShownName(const QString& text) {
    // Undoes the constructor's doubling: "R&D" is stored as "R&&D" and comes back as "R&D".
    return QString(text).replace(QLatin1String("&&"), QLatin1String("&"));
}

}  // namespace

HaloOrgRow::HaloOrgRow(const QString& name, const QString& initials, QWidget* parent)
    : HoverTrackingButton(parent), initials_(initials) {
    setText(QString(name).replace(QLatin1Char('&'), QLatin1String("&&")));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The plain name, so that the doubled "&" is not read out.
    setAccessibleName(name);
}

QSize HaloOrgRow::sizeHint() const {
    const QFontMetricsF metrics(HaloChrome::title());
    // Must match the geometry in `paintEvent`: 24 + 20 + 20 + 10 is 74 px around the name, so a
    // 100 px name asks for 174. The chevron's room is counted even when disabled, which keeps the
    // hint steady.
    const double width = kOrgRowInset * 2 + kOrgBadgeSide + kOrgRowSpacing * 2 +
                         metrics.horizontalAdvance(orgRowShownName(text())) + kOrgChevronSide;
    return {static_cast<int>(width + 0.5), kHeight};
}

double HaloOrgRow::backgroundOpacity() const {
    // The order matters: disabled outranks pressed, and pressed outranks hover.
    if (!isEnabled()) {
        return 0.03;
    }
    if (isDown()) {
        return 0.2;
    }
    return isHovered() ? 0.13 : 0.06;
}

void HaloOrgRow::paintEvent(QPaintEvent*) {
    namespace P = LibraryPalette;
    const bool enabled = isEnabled();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    if (enabled && isDown()) {
        // Scales about the centre, so the code below can keep using unscaled coordinates.
        painter.translate(area.center());
        painter.scale(kPressedScale, kPressedScale);
        painter.translate(-area.center());
    }
    const QPainterPath shape = KitShapes::roundedRect(area, 10);
    painter.fillPath(shape, P::content().withOpacity(backgroundOpacity()).resolved(this));

    const QRectF badge(kOrgRowInset, (area.height() - kOrgBadgeSide) / 2, kOrgBadgeSide, kOrgBadgeSide);
    painter.fillPath(KitShapes::roundedRect(badge, 6),
                     P::content().withOpacity(enabled ? 0.12 : 0.06).resolved(this));
    painter.setFont(orgBadgeFont());
    painter.setPen((enabled ? P::contentMuted() : P::contentDisabled()).resolved(this));
    painter.drawText(badge, Qt::AlignCenter, initials_);

    const double labelLeft = badge.right() + kOrgRowSpacing;
    // At 174 px the label runs from 42 to 142; a disabled row has no chevron and lets it run to
    // 162.
    const double labelRight = area.width() - kOrgRowInset - (enabled ? kOrgChevronSide + kOrgRowSpacing : 0);
    // A very narrow row would give a negative width, hence the floor of zero.
    const QRectF label(labelLeft, 0, std::max(labelRight - labelLeft, 0.0), area.height());
    painter.setFont(HaloChrome::title());
    painter.setPen((enabled ? P::content() : P::contentFaint()).resolved(this));
    // Measured with the font set on the painter, otherwise the cut would not match the drawn text.
    const QString shown =
        QFontMetricsF(HaloChrome::title()).elidedText(orgRowShownName(text()), Qt::ElideRight, label.width());
    painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, shown);

    if (enabled) {
        const QRectF chevron(area.width() - kOrgRowInset - kOrgChevronSide,
                             (area.height() - kOrgChevronSide) / 2, kOrgChevronSide, kOrgChevronSide);
        KitSymbols::draw(painter, chevron, QStringLiteral("chevron.right"),
                         (isHovered() ? P::content() : P::contentFaint()).resolved(this));
    }
    // Inset by half the pen's width, so the 0.5 px line falls wholly inside the row instead of
    // being clipped at its edge.
    painter.strokePath(KitShapes::roundedRect(area.adjusted(0.25, 0.25, -0.25, -0.25), 10),
                       QPen(P::hairline().resolved(this), 0.5));
}

}  // namespace ruzovired
