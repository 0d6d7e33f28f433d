#pragma once

#include <cstdint>
#include <map>

#include "halo/window/HaloBlitScreen.h"

namespace ruzovired {

// The blit screen of X11: a frame goes to the window in one PutImage on the connection Qt holds,
// flushed at once. It knows the 32-bit little-endian pixels Qt's raster images hold, for windows
// of depth 24 and 32; anything else, and every other platform, is left to repaints. Learns each
// window's depth with one round trip and keeps one graphics context per depth for its life.
// Main thread only.
class HaloXcbBlitScreen final : public HaloBlitScreen {
  public:
    HaloXcbBlitScreen() = default;
    ~HaloXcbBlitScreen() override;
    HaloXcbBlitScreen(const HaloXcbBlitScreen&) = delete;
    HaloXcbBlitScreen& operator=(const HaloXcbBlitScreen&) = delete;

    bool canPut(const QWidget& window) const override;
    bool put(const QWidget& window, QPoint devicePosition, const QImage& frame) override;

  private:
    // The window's depth when its pixels are the 32-bit ones of a raster image; 0 otherwise.
    std::uint8_t depth(std::uint32_t window);
    std::uint32_t context(std::uint32_t window, std::uint8_t depth);

    std::map<std::uint32_t, std::uint8_t> depths_;
    std::map<std::uint8_t, std::uint32_t> contexts_;
};

}  // namespace ruzovired
