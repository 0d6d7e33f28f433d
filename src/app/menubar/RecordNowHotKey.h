#pragma once

#include <string_view>

#include "menubar/HaloMenuActions.h"

namespace ruzovired {

class HotKeyRegistrar;

// The global record-now chord: runs the actions' record-now closure. A chord that cannot be
// registered is logged and given up; the menu's row still works. Main thread only.
namespace RecordNowHotKey {

inline constexpr std::string_view chord = "Ctrl+Alt+R";

// True when the chord was registered.
bool install(HotKeyRegistrar& registrar, const HaloMenuActions& actions);

}  // namespace RecordNowHotKey

}  // namespace ruzovired
