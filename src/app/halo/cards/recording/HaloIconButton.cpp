/*
 * Draws a fixed-size symbol button whose opacity its owner sets, and runs a replaceable action on
 * click. The help text serves as tooltip, and `describe` mirrors it into the accessible
 * description according to the enabled state.
 */
#include "halo/cards/recording/HaloIconButton.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>

#include "chrome/KitSymbols.h"
#include "library/LibraryPalette.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {

HaloIconButton::HaloIconButton(Symbol symbol, const QString& label, QWidget* parent)
    : HoverTrackingButton(parent), symbol_(symbol) {
    setFixedSize(kSide, kSide);
    setAccessibleName(label);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // `action_` is read at click time, so it may be set or replaced after construction; an
        // empty one is not called.
        if (hookInstalledOrLogged(action_, "a recording pill button's action")) {
            action_();
        }
    });
}

void HaloIconButton::setHelp(const QString& help) {
    help_ = help;
    setToolTip(help);
    describe();
}

void HaloIconButton::setOpacity(double opacity) {
    // Repeated values, as during a fade's settled state, cost no repaint.
    if (opacity == opacity_) {
        return;
    }
    opacity_ = opacity;
    update();
}

void HaloIconButton::describe() {
    setAccessibleDescription(isEnabled() ? QString() : help_);
}

void HaloIconButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // Keeps the description right whichever of `setHelp` and `setEnabled` comes first.
        describe();
    }
    HoverTrackingButton::changeEvent(event);
}

void HaloIconButton::paintEvent(QPaintEvent*) {
    if (opacity_ <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setOpacity(opacity_);
    const AdaptiveColor& ink = isEnabled() ? LibraryPalette::contentMuted() : LibraryPalette::contentFaint();
    // Centres the symbol: (28 − 11.2) / 2 leaves 8.4 on each side.
    const QRectF symbolRect((kSide - kSymbolSize) / 2, (kSide - kSymbolSize) / 2, kSymbolSize, kSymbolSize);
    KitSymbols::draw(painter, symbolRect, QStringLiteral("pause.fill"), ink.resolved(this));
}

}  // namespace ruzovired
