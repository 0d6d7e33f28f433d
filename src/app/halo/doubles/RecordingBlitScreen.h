#pragma once

#include <vector>

#include <QtCore/QPoint>
#include <QtGui/QImage>

#include "halo/window/HaloBlitScreen.h"

namespace ruzovired {

// Test double of the blit screen: takes every frame while `available` (the default) and records
// it; otherwise refuses, as a screen that cannot show the window does. Installs itself for its
// life. Main thread only.
class RecordingBlitScreen final : public HaloBlitScreen {
  public:
    struct Put {
        const QWidget* window;
        QPoint devicePosition;
        QImage frame;
    };

    RecordingBlitScreen() = default;

    bool canPut(const QWidget&) const override { return available; }
    bool put(const QWidget& window, QPoint devicePosition, const QImage& frame) override;

    bool available = true;
    std::vector<Put> puts;

  private:
    HaloBlitScreen::Use use_{*this};
};

}  // namespace ruzovired
