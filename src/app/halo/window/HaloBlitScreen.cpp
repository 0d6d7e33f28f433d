/*
 * Hands out the installed screen if there is one, else a single X server screen built on first
 * need.
 */
#include "halo/window/HaloBlitScreen.h"

#include "halo/window/HaloXcbBlitScreen.h"

namespace ruzovired {
namespace {

HaloBlitScreen*& installedBlitScreen() {
    static HaloBlitScreen* installed = nullptr;
    return installed;
}

}  // namespace

HaloBlitScreen& HaloBlitScreen::current() {
    if (auto* installed = installedBlitScreen()) {
        return *installed;
    }
    static HaloXcbBlitScreen xcb;
    return xcb;
}

// Keeps the screen it replaces, so nested uses must end in reverse order; the given screen is
// borrowed and must outlive this object.
HaloBlitScreen::Use::Use(HaloBlitScreen& screen) : previous_(installedBlitScreen()) {
    installedBlitScreen() = &screen;
}

HaloBlitScreen::Use::~Use() {
    installedBlitScreen() = previous_;
}

}  // namespace ruzovired
