#include "halo/glass/GlassWindowFollower.h"

namespace ruzovired {

GlassWindowFollower::GlassWindowFollower(QWidget* window) : window_(window), inputs_([this] { update(); }) {
    if (window_) {
        window_->setAttribute(Qt::WA_TranslucentBackground);
        // Translucent-capable windows start transparent; the first update decides.
        window_->setAutoFillBackground(false);
    }
    update();
}

void GlassWindowFollower::update() {
    QWidget* window = window_.data();
    if (!window) {
        return;
    }
    const bool opaque = inputs_.systemReduce() || !inputs_.storedGlass().isTranslucent();
    if (isOpaque(*window) == opaque) {
        return;
    }
    window->setAutoFillBackground(opaque);
    // A translucent-capable window paints no background of its own, so without this the fill never
    // happens and any translucent ink drawn straight on the window (a hairline) shows black where
    // no compositor blends it.
    window->setAttribute(Qt::WA_NoSystemBackground, !opaque);
    window->update();
}

}  // namespace ruzovired
