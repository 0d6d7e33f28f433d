/*
 * Asks the store on each call and supplies the default itself when the store yields no Boolean.
 */
#include "settings/HaloFeatures.h"

#include "settings/UserDefaults.h"

namespace ruzovired::HaloFeatures {

bool isPauseEnabled(const UserDefaults& defaults) {
    return defaults.boolValue(pauseKey).value_or(false);
}

bool isCallDetectionEnabled(const UserDefaults& defaults) {
    return defaults.boolValue(callDetectionKey).value_or(true);
}

}  // namespace ruzovired::HaloFeatures
