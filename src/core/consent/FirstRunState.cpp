/*
 * Reads, sets and removes one preference flag; a removed flag and a stored false both read as not
 * complete.
 */
#include "consent/FirstRunState.h"

#include "settings/UserDefaults.h"

namespace ruzovired {

bool FirstRunState::isComplete() const {
    return defaults_.get().boolValue(key).value_or(false);
}

void FirstRunState::markComplete() {
    defaults_.get().setBool(key, true);
}

void FirstRunState::reset() {
    defaults_.get().removeObject(key);
}

}  // namespace ruzovired
