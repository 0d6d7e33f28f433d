/*
 * Covers the list with a translucent layer of the base colour, its strength set by
 * `setListOpacity`.
 */
#include "library/list/LibraryListVeil.h"

#include <QtGui/QPainter>

#include "library/LibraryPalette.h"

namespace ruzovired {

LibraryListVeil::LibraryListVeil(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Hidden explicitly, so that showing the parent does not show the veil with it.
    hide();
}

bool LibraryListVeil::confirms(const LibraryMode& mode) {
    return std::holds_alternative<LibraryMode::ConfirmingDelete>(mode.value) ||
           std::holds_alternative<LibraryMode::ConfirmingTranscriptDelete>(mode.value) ||
           std::holds_alternative<LibraryMode::ChoosingCutoff>(mode.value);
}

void LibraryListVeil::setListOpacity(double opacity) {
    listOpacity_ = opacity;
    setVisible(opacity < 1.0);
    // Needed when the veil is already visible and just its strength changes.
    update();
}

void LibraryListVeil::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // The veil takes the remainder: a list opacity of 0.4 paints the base colour at 0.6.
    painter.fillRect(rect(), LibraryPalette::bgBase().withOpacity(1.0 - listOpacity_).resolved(this));
}

}  // namespace ruzovired
