#pragma once

class QWidget;

namespace ruzovired {

struct HaloAnswers;

// Lets the user move the panel by dragging `card` (the pill, the stop card): the drag's screen
// points go to the `onDragChanged` and `onDragEnded` that `answers` holds at that moment, so a card
// that is shown again with new answers needs no new wiring. `answers` must live as long as `card`;
// main thread only.
void moveByDragging(QWidget& card, const HaloAnswers& answers);

}  // namespace ruzovired
