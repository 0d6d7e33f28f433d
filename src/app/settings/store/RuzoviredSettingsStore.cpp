/*
 * Holds the published settings and funnels single-field writes through startValue and finishWrite.
 * Without user defaults the published copy is both the start and the only result of a write.
 */
#include "settings/store/RuzoviredSettingsStore.h"

#include <algorithm>

#include "settings/UserDefaults.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {

RuzoviredSettingsStore::RuzoviredSettingsStore(UserDefaults& defaults, ChangeCallback onChange)
    : settings_(RuzoviredSettings::load(defaults)), defaults_(&defaults), onChange_(std::move(onChange)) {}

RuzoviredSettingsStore::RuzoviredSettingsStore(RuzoviredSettings fixed) : settings_(std::move(fixed)) {}

void RuzoviredSettingsStore::setSettings(RuzoviredSettings settings) {
    settings_ = std::move(settings);
    emit settingsChanged();
}

RuzoviredSettings RuzoviredSettingsStore::startValue() const {
    // The stored preferences win over the published copy: the Halo panel saves its own anchors.
    return defaults_ != nullptr ? RuzoviredSettings::load(*defaults_) : settings_;
}

void RuzoviredSettingsStore::dropAnchorsForPreset(RuzoviredSettings& next) {
    // A preset position clears the saved anchors in the same write; a position outside the preset
    // list keeps them.
    if (std::ranges::find(kHaloPositionPresets, next.haloPosition) != kHaloPositionPresets.end()) {
        next.haloAnchors.clear();
    }
}

void RuzoviredSettingsStore::finishWrite(RuzoviredSettings next) {
    // Published before saving, so a directly connected slot already reads the new value from
    // settings().
    settings_ = next;
    emit settingsChanged();
    if (defaults_ != nullptr) {
        next.save(*defaults_);
    }
    if (hookInstalledOrLogged(onChange_, "telling the settings' owner of a change")) {
        onChange_(next);
    }
}

}  // namespace ruzovired
