/*
 * Draws a text link on top of QAbstractButton, which supplies the clicks, while title, weight, ink
 * and action come from one stored value. setAction swaps that value whole. The click handler is
 * connected once and reads the value at click time, so a reused button needs no new connection.
 */
#include "halo/cards/checklist/HaloChecklistActionButton.h"

#include <QtGui/QKeySequence>

#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include "halo/chrome/HaloChrome.h"
#include "library/LibraryPalette.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {

namespace {

constexpr int kLinkSidePadding = 6;
constexpr int kLinkVerticalPadding = 3;
// How a disabled link fades, as the toolkit fades a disabled control.
constexpr double kLinkDisabledOpacity = 0.4;

}  // namespace

HaloChecklistActionButton::HaloChecklistActionButton(HaloChecklistContent::RowAction action, QWidget* parent)
    : QAbstractButton(parent) {
    // The button takes no keyboard focus by click or Tab, so pressing it leaves the focus where it
    // was.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAction(std::move(action));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A copy: the action may replace this button's value.
        const auto perform = action_.perform;
        if (hookInstalledOrLogged(perform, "a checklist button's action")) {
            perform();
        }
    });
}

void HaloChecklistActionButton::setAction(HaloChecklistContent::RowAction action) {
    action_ = std::move(action);
    // Has to come before the shortcut is cleared: QAbstractButton::setText derives a shortcut from
    // an "&" each time, so the opposite order would leave one installed.
    setText(QString::fromStdString(action_.title));
    // An "&" in a title is text, never a keyboard mnemonic (titles can come from the server).
    setShortcut(QKeySequence());
    setAccessibleName(text());
    updateGeometry();
    update();
}

QFont HaloChecklistActionButton::linkFont() const {
    // sizeHint and paintEvent both use this font. Semibold text is usually wider, so measuring a
    // primary title in the regular weight could leave too little room for it.
    QFont font = HaloChrome::itemLink();
    if (action_.isPrimary) {
        font.setWeight(QFont::DemiBold);
    }
    return font;
}

QSize HaloChecklistActionButton::sizeHint() const {
    const QFontMetricsF metrics(linkFont());
    // Rounded up before padding: a title 51.3 px wide gives 52 + 2 * 6 = 64.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 2 * kLinkSidePadding,
            static_cast<int>(std::ceil(metrics.height())) + 2 * kLinkVerticalPadding};
}

void HaloChecklistActionButton::paintEvent(QPaintEvent*) {
    namespace P = LibraryPalette;
    QPainter painter(this);
    if (!isEnabled()) {
        painter.setOpacity(kLinkDisabledOpacity);
    }
    painter.setFont(linkFont());
    painter.setPen((action_.isPrimary ? P::accentInk() : P::contentMuted()).resolved(this));
    // Without Qt::TextShowMnemonic the painter draws an "&" as it stands, in keeping with the
    // cleared shortcut.
    painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
}

}  // namespace ruzovired
