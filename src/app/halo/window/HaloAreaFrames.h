#pragma once

#include <cstddef>
#include <optional>
#include <unordered_map>

#include <QtCore/QRect>
#include <QtGui/QImage>

#include "appearance/ColorScheme.h"
#include "halo/glass/HaloPlatter.h"

class QWidget;

namespace ruzovired {

// The frames one widget's area of its window can show, each rendered once from the window's own
// painting (the platter under the area, the widget, and whatever lies over it) and then put on the
// blit screen whenever the area shows it again: a frame is known by a key the widget gives (the
// pulse's step, the bars' levels), and all of them are dropped when the look of the area changes
// (where it sits in the window, the window's size, pixel ratio, scheme or fill, the platter's
// look). A frame matches pixel for pixel what a repaint of the area would leave. Borrows the
// widget, which owns it; main thread only.
class HaloAreaFrames {
  public:
    explicit HaloAreaFrames(const QWidget& area);

    // Puts the area's frame for `key` (rendered now from the widget's present state if it is not
    // kept) into its window; false when the blit screen cannot show it, and the caller repaints.
    bool show(int key);
    // Drops the frames: the widget's look changed in a way the area's look does not tell.
    void invalidate();
    // The frame for `key` as it would be put, rendered if it is not kept; a null image while the
    // widget is not in a shown window.
    QImage frame(int key);
    std::size_t frameCount() const { return frames_.size(); }
    // Both frames are kept and hold the same pixels.
    bool same(int key, int otherKey) const;
    // Where the area's frames go in the window, in device pixels.
    QPoint devicePosition() const;

  private:
    // Everything besides the key that the area's pixels depend on.
    struct Look {
        QSize windowSize;
        QRect area;
        qreal ratio = 1;
        ColorScheme scheme = ColorScheme::light;
        bool windowFilled = false;
        std::optional<HaloPlatter::Look> platter;

        bool operator==(const Look&) const = default;
    };

    Look look() const;
    QImage render() const;

    const QWidget& area_;
    std::optional<Look> look_;
    std::unordered_map<int, QImage> frames_;
};

}  // namespace ruzovired
