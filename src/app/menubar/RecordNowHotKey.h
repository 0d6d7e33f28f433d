#pragma once

#include <string_view>

#include "menubar/HaloMenuActions.h"

namespace ruzovired {

class HotKeyRegistrar;

// The global record-now chord: runs the actions' record-now closure. A chord that cannot be
// registered is logged and given up; the menu's row still works. In a session that passes no global
// chord nothing is registered: that is logged once and the menu's row says so. Main thread only.
namespace RecordNowHotKey {

inline constexpr std::string_view chord = "Ctrl+Alt+R";
// Under the record-now row when the session passes no global chord.
inline constexpr std::string_view unavailableNote = "Ctrl+Alt+R works only while this menu is open";

// True when the chord was registered.
bool install(HotKeyRegistrar& registrar, const HaloMenuActions& actions);

}  // namespace RecordNowHotKey

}  // namespace ruzovired
