#pragma once

#include <functional>

namespace ruzovired {

// What the Software Update window's buttons reach: the install of the offered build, and the end
// of the window (its "Later" or "OK" button, or a close by the window manager).
struct UpdateWindowActions {
    std::function<void()> installAndRelaunch;
    std::function<void()> closed;
};

}  // namespace ruzovired
