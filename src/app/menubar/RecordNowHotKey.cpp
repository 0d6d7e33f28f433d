/*
 * Binds the record-now closure to the chord if the registrar is available; an unavailable
 * registrar gives a notice, a refused chord an error, and both return false so that the caller can
 * tell.
 */
#include "menubar/RecordNowHotKey.h"

#include <string>

#include "menubar/HotKeyRegistrar.h"
#include "support/SystemLog.h"

namespace ruzovired {

bool RecordNowHotKey::install(HotKeyRegistrar& registrar, const HaloMenuActions& actions) {
    if (!registrar.isAvailable()) {
        SystemLog("hotkey").notice(std::string(chord) +
                                   " is unavailable: a Wayland session passes no global key to applications");
        return false;
    }
    if (registrar.registerChord(std::string(chord), actions.onRecordNow))
        return true;
    SystemLog("hotkey").error(std::string(chord) + " could not be registered; another app may own the chord");
    return false;
}

}  // namespace ruzovired
