#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "settings/GlassLevel.h"
#include "settings/HaloAnchor.h"
#include "settings/HaloPosition.h"
#include "settings/MeetingStartPolicy.h"
#include "settings/RuzoviredAppearance.h"
#include "storage/RecordingsFolderChoice.h"

namespace ruzovired {

class UserDefaults;

// Every preference the user can change, with its default. Loading never fails: an absent value, one
// of the wrong kind or an unknown text leaves that preference at its default. Saving writes every key.
struct RuzoviredSettings {
    // The stored keys, in this order; each one's raw value is the whole key text.
    enum class Key {
        hideWhileSharing,
        preferredInputDeviceUID,
        unplannedCalls,
        appearance,
        showElapsed,
        haloPosition,
        haloAnchors,
        meetingStartPolicy,
        stopAtMeetingEnd,
        notifyUpcoming,
        notifyNotesReady,
        notifyStuck,
        notifySounds,
        storageWarnBytes,
        autoUpdate,
        recordingsFolder,
        recordingsFolderBookmark,
        glassMatchesMac,
        glassLevel,
    };

    // The two glass preferences, for views that need nothing else.
    struct Glass {
        bool matchesMac = true;
        double level = GlassLevel::kDefault;

        bool operator==(const Glass&) const = default;
    };

    static constexpr std::int64_t kDefaultStorageWarnBytes = 40'000'000'000;

    bool hideWhileSharing = true;
    std::optional<std::string> preferredInputDeviceUID;
    bool unplannedCalls = true;
    RuzoviredAppearance appearance = RuzoviredAppearance::system;
    bool showElapsed = true;
    HaloPosition haloPosition = HaloPosition::topCentre;
    // Keyed by the display key the floating panel chooses.
    std::map<std::string, HaloAnchor> haloAnchors;
    MeetingStartPolicy meetingStartPolicy = MeetingStartPolicy::ask;
    bool stopAtMeetingEnd = true;
    bool notifyUpcoming = true;
    bool notifyNotesReady = true;
    bool notifyStuck = true;
    bool notifySounds = false;
    // Total size of the recordings above which the library warns.
    std::int64_t storageWarnBytes = kDefaultStorageWarnBytes;
    bool autoUpdate = false;
    std::optional<RecordingsFolderChoice> recordingsFolder;
    bool glassMatchesMac = true;
    GlassLevel glassLevel;

    RuzoviredSettings() = default;
    RuzoviredSettings(bool hideWhileSharing, std::optional<std::string> preferredInputDeviceUID,
                      bool unplannedCalls, RuzoviredAppearance appearance, bool showElapsed,
                      HaloPosition haloPosition, std::map<std::string, HaloAnchor> haloAnchors,
                      MeetingStartPolicy meetingStartPolicy, bool stopAtMeetingEnd, bool notifyUpcoming,
                      bool notifyNotesReady, bool notifyStuck, bool notifySounds,
                      std::int64_t storageWarnBytes, bool autoUpdate,
                      std::optional<RecordingsFolderChoice> recordingsFolder, bool glassMatchesMac,
                      double glassLevel);

    static RuzoviredSettings load(const UserDefaults& defaults);
    void save(UserDefaults& defaults) const;

    // Reads only the two glass keys, with the same defaults and clamping as load.
    static Glass loadGlass(const UserDefaults& defaults);
    static double clampedGlassLevel(double level) { return GlassLevel::clamped(level); }

    bool operator==(const RuzoviredSettings&) const = default;
};

inline constexpr std::array<RuzoviredSettings::Key, 19> kAllRuzoviredSettingsKeys = {
    RuzoviredSettings::Key::hideWhileSharing,
    RuzoviredSettings::Key::preferredInputDeviceUID,
    RuzoviredSettings::Key::unplannedCalls,
    RuzoviredSettings::Key::appearance,
    RuzoviredSettings::Key::showElapsed,
    RuzoviredSettings::Key::haloPosition,
    RuzoviredSettings::Key::haloAnchors,
    RuzoviredSettings::Key::meetingStartPolicy,
    RuzoviredSettings::Key::stopAtMeetingEnd,
    RuzoviredSettings::Key::notifyUpcoming,
    RuzoviredSettings::Key::notifyNotesReady,
    RuzoviredSettings::Key::notifyStuck,
    RuzoviredSettings::Key::notifySounds,
    RuzoviredSettings::Key::storageWarnBytes,
    RuzoviredSettings::Key::autoUpdate,
    RuzoviredSettings::Key::recordingsFolder,
    RuzoviredSettings::Key::recordingsFolderBookmark,
    RuzoviredSettings::Key::glassMatchesMac,
    RuzoviredSettings::Key::glassLevel,
};

// The whole key text, "ai.brenvale.ruzovired." and the preference's name.
std::string_view rawValue(RuzoviredSettings::Key key);
std::optional<RuzoviredSettings::Key> ruzoviredSettingsKeyFromRawValue(std::string_view raw);

}  // namespace ruzovired
