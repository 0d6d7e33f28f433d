#pragma once

#include <QtCore/QPoint>

class QImage;
class QWidget;

namespace ruzovired {

// Where the Halo puts a prepared frame straight into its window, past Qt's painting and backing
// store: the pulse and the level bars change a few pixels many times a second, and a repaint of
// the widgets under them costs the main thread far more than one copy. `put` answers false when
// this screen cannot show the window's pixels now (another platform, a window not mapped, a pixel
// format it does not know); the caller then repaints as usual. Main thread only; one per process,
// replaced by a test's double for the test's length.
class HaloBlitScreen {
  public:
    virtual ~HaloBlitScreen() = default;

    // Whether a frame put into this window now would show.
    virtual bool canPut(const QWidget& window) const = 0;
    // Replaces the window's pixels from `devicePosition` (device pixels) by the frame's.
    virtual bool put(const QWidget& window, QPoint devicePosition, const QImage& frame) = 0;

    // The screen in use: the X server's, unless a test installed its own.
    static HaloBlitScreen& current();

    // Installs a screen until it goes out of scope.
    class Use {
      public:
        explicit Use(HaloBlitScreen& screen);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

      private:
        HaloBlitScreen* previous_;
    };
};

}  // namespace ruzovired
