#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include "halo/glass/GlassInputs.h"

namespace ruzovired {

// Keeps one window's opacity in step with the glass look and reduce transparency: opaque (painting
// its palette's Window colour) for systemDefault, solid or whenever transparency is reduced;
// transparent (painting nothing) for tinted and clear. The window is translucent-capable from the
// follower's creation; the follower never keeps it alive and does nothing once it is gone. The
// owner keeps the follower beside the window. Main thread only.
class GlassWindowFollower {
  public:
    explicit GlassWindowFollower(QWidget* window);

    // Whether the follower painted the window opaque.
    static bool isOpaque(const QWidget& window) {
        return window.autoFillBackground() && !window.testAttribute(Qt::WA_NoSystemBackground);
    }

  private:
    void update();

    QPointer<QWidget> window_;
    GlassInputs inputs_;
};

}  // namespace ruzovired
