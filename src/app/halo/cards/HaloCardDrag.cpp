/*
 * Captures the address of the answers, not a copy, so each drag point looks up the hook held at
 * that moment; an empty hook is skipped and the point dropped.
 */
#include "halo/cards/HaloCardDrag.h"

#include <QtWidgets/QWidget>

#include "halo/cards/HaloAnswers.h"
#include "halo/window/HaloDragToMove.h"

namespace ruzovired {

void moveByDragging(QWidget& card, const HaloAnswers& answers) {
    const auto* held = &answers;
    auto* drag = new HaloDragToMove(
        [held](QPointF at) {
            if (held->onDragChanged) {
                held->onDragChanged(at);
            }
        },
        [held](QPointF at) {
            if (held->onDragEnded) {
                held->onDragEnded(at);
            }
        },
        &card);
    drag->attach(&card);
}

}  // namespace ruzovired
