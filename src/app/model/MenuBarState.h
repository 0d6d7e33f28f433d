#pragma once

namespace ruzovired {

// The coarse state of the application that the status item and the menu show.
enum class MenuBarState { idle, armed, recording, problem, killSwitch };

}  // namespace ruzovired
