/*
 * Paints one kit symbol across a fixed square; changing the symbol or colour only schedules a
 * repaint, because the size depends on neither.
 */
#include "halo/signin/HaloSymbolGlyph.h"

#include <QtGui/QPainter>

#include "chrome/KitSymbols.h"

namespace ruzovired {

HaloSymbolGlyph::HaloSymbolGlyph(QString symbol, AdaptiveColor colour, int side, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), colour_(colour), side_(side) {
    setFixedSize(side, side);
}

void HaloSymbolGlyph::setSymbol(QString symbol, AdaptiveColor colour) {
    symbol_ = std::move(symbol);
    colour_ = colour;
    update();
}

void HaloSymbolGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour is resolved against this widget at every paint, so no resolved colour is kept
    // between paints.
    KitSymbols::draw(painter, QRectF(rect()), symbol_, colour_.resolved(this));
}

}  // namespace ruzovired
