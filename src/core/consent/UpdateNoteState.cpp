/*
 * Keeps the last seen version under one preferences key; this class holds no copy, so each query
 * asks the preferences again.
 */
#include "consent/UpdateNoteState.h"

#include <utility>

#include "settings/UserDefaults.h"

namespace ruzovired {

std::optional<std::string> UpdateNoteState::lastSeenVersion() const {
    return defaults_.get().stringValue(key);
}

void UpdateNoteState::markSeen(std::string version) {
    defaults_.get().setString(key, std::move(version));
}

void UpdateNoteState::reset() {
    defaults_.get().removeObject(key);
}

}  // namespace ruzovired
