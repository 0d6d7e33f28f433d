/*
 * Moves the settings between a RuzoviredSettings value and a key-value store. load() starts from a
 * default-constructed value and fills it from what the store holds; save() writes the fields back
 * and removes the keys of optional values that are absent. Both address the store through
 * rawValue(Key), so those strings are part of the saved format. The panel's anchors travel as JSON
 * text inside a data value, and the recordings folder as a path with an optional bookmark under a
 * second key.
 */
#include "settings/RuzoviredSettings.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "settings/UserDefaults.h"
#include "support/ByteViews.h"
#include "support/JsonNesting.h"

namespace ruzovired {

using Json = nlohmann::json;
using Key = RuzoviredSettings::Key;

// These strings are the names under which values are stored, so changing one leaves existing
// values behind under the old name. They cannot be derived from the enumerators: haloPosition, for
// example, ends in "halo.position". A new key needs a case here and an entry in
// kAllRuzoviredSettingsKeys, which the reverse lookup scans.
std::string_view rawValue(Key key) {
    switch (key) {
        case Key::hideWhileSharing:
            return "ai.brenvale.ruzovired.hideWhileSharing";
        case Key::preferredInputDeviceUID:
            return "ai.brenvale.ruzovired.preferredInputDeviceUID";
        case Key::unplannedCalls:
            return "ai.brenvale.ruzovired.unplannedCalls";
        case Key::appearance:
            return "ai.brenvale.ruzovired.appearance";
        case Key::showElapsed:
            return "ai.brenvale.ruzovired.showElapsed";
        case Key::haloPosition:
            return "ai.brenvale.ruzovired.halo.position";
        case Key::haloAnchors:
            return "ai.brenvale.ruzovired.halo.anchors";
        case Key::meetingStartPolicy:
            return "ai.brenvale.ruzovired.meetingStartPolicy";
        case Key::stopAtMeetingEnd:
            return "ai.brenvale.ruzovired.stopAtMeetingEnd";
        case Key::notifyUpcoming:
            return "ai.brenvale.ruzovired.notify.upcoming";
        case Key::notifyNotesReady:
            return "ai.brenvale.ruzovired.notify.notesReady";
        case Key::notifyStuck:
            return "ai.brenvale.ruzovired.notify.stuck";
        case Key::notifySounds:
            return "ai.brenvale.ruzovired.notify.sounds";
        case Key::storageWarnBytes:
            return "ai.brenvale.ruzovired.storageWarnBytes";
        case Key::autoUpdate:
            return "ai.brenvale.ruzovired.autoUpdate";
        case Key::recordingsFolder:
            return "ai.brenvale.ruzovired.recordingsFolder";
        case Key::recordingsFolderBookmark:
            return "ai.brenvale.ruzovired.recordingsFolderBookmark";
        case Key::glassMatchesMac:
            return "ai.brenvale.ruzovired.glass.matchesMac";
        case Key::glassLevel:
            return "ai.brenvale.ruzovired.glass.level";
    }
    return {};
}

// Needs the full stored name, prefix included; "showElapsed" alone gives nothing.
std::optional<Key> ruzoviredSettingsKeyFromRawValue(std::string_view raw) {
    for (auto key : kAllRuzoviredSettingsKeys) {
        if (rawValue(key) == raw) {
            return key;
        }
    }
    return std::nullopt;
}

namespace {

// One malformed entry spoils the whole map: a half-read set of anchors would misplace the panel.
std::map<std::string, HaloAnchor> decodeAnchors(const UserDefaultsData& data) {
    const Json parsed = parseBoundedJson(asText(data));
    if (parsed.is_discarded() || !parsed.is_object()) {
        return {};
    }
    std::map<std::string, HaloAnchor> anchors;
    for (const auto& entry : parsed.items()) {
        const Json& anchor = entry.value();
        // The order matters: indexing a const JSON object with an absent member is undefined, so
        // contains() is asked first. Whole numbers pass as well. {"A":{"fx":0.5,"fy":1}} gives A
        // at (0.5, 1.0), while adding "B":{"fx":0.2} makes the whole result empty.
        if (!anchor.is_object() || !anchor.contains("fx") || !anchor.contains("fy") ||
            !anchor["fx"].is_number() || !anchor["fy"].is_number()) {
            return {};
        }
        anchors.emplace(entry.key(), HaloAnchor{anchor["fx"].get<double>(), anchor["fy"].get<double>()});
    }
    return anchors;
}

// Nothing when JSON cannot hold the anchors (a position that is not finite, a key that is not UTF-8).
std::optional<UserDefaultsData> encodeAnchors(const std::map<std::string, HaloAnchor>& anchors) {
    Json encoded = Json::object();
    for (const auto& [display, anchor] : anchors) {
        // dump() would write such a number as null, and decodeAnchors() would then reject the
        // whole map, so encoding stops here.
        if (!std::isfinite(anchor.fx) || !std::isfinite(anchor.fy)) {
            return std::nullopt;
        }
        encoded[display] = Json{{"fx", anchor.fx}, {"fy", anchor.fy}};
    }
    try {
        // In its default strict mode dump() throws type_error on a key that is not UTF-8; the
        // catch turns that into nothing.
        const std::string text = encoded.dump();
        return UserDefaultsData(text.begin(), text.end());
    } catch (const Json::type_error&) {
        return std::nullopt;
    }
}

// The path decides whether there is a choice at all: when it is missing or empty, a stored
// bookmark is ignored. A path without a bookmark is still a valid choice.
std::optional<RecordingsFolderChoice> loadRecordingsFolder(const UserDefaults& defaults) {
    auto path = defaults.stringValue(rawValue(Key::recordingsFolder));
    if (!path || path->empty()) {
        return std::nullopt;
    }
    return RecordingsFolderChoice{std::move(*path),
                                  defaults.dataValue(rawValue(Key::recordingsFolderBookmark))};
}

void saveRecordingsFolder(const std::optional<RecordingsFolderChoice>& choice, UserDefaults& defaults) {
    if (!choice) {
        // Both keys go together, so no bookmark is left to be paired with a path chosen later.
        defaults.removeObject(rawValue(Key::recordingsFolder));
        defaults.removeObject(rawValue(Key::recordingsFolderBookmark));
        return;
    }
    defaults.setString(rawValue(Key::recordingsFolder), choice->path);
    if (choice->bookmark) {
        defaults.setData(rawValue(Key::recordingsFolderBookmark), *choice->bookmark);
    } else {
        // A bookmark saved for an earlier folder would otherwise be loaded together with the new
        // path.
        defaults.removeObject(rawValue(Key::recordingsFolderBookmark));
    }
}

// Leaves the field untouched when the store has no Boolean for the key, so the default already in
// it survives.
void loadBool(const UserDefaults& defaults, Key key, bool& field) {
    if (auto stored = defaults.boolValue(rawValue(key))) {
        field = *stored;
    }
}

}  // namespace

// Parameters share the names of the fields: in each initialiser the outer name is the field and
// the inner one the parameter. The text, map and folder arguments are taken by value and moved
// into place.
RuzoviredSettings::RuzoviredSettings(bool hideWhileSharing,
                                     std::optional<std::string> preferredInputDeviceUID, bool unplannedCalls,
                                     RuzoviredAppearance appearance, bool showElapsed,
                                     HaloPosition haloPosition, std::map<std::string, HaloAnchor> haloAnchors,
                                     MeetingStartPolicy meetingStartPolicy, bool stopAtMeetingEnd,
                                     bool notifyUpcoming, bool notifyNotesReady, bool notifyStuck,
                                     bool notifySounds, std::int64_t storageWarnBytes, bool autoUpdate,
                                     std::optional<RecordingsFolderChoice> recordingsFolder,
                                     bool glassMatchesMac, double glassLevel)
    : hideWhileSharing(hideWhileSharing),
      preferredInputDeviceUID(std::move(preferredInputDeviceUID)),
      unplannedCalls(unplannedCalls),
      appearance(appearance),
      showElapsed(showElapsed),
      haloPosition(haloPosition),
      haloAnchors(std::move(haloAnchors)),
      meetingStartPolicy(meetingStartPolicy),
      stopAtMeetingEnd(stopAtMeetingEnd),
      notifyUpcoming(notifyUpcoming),
      notifyNotesReady(notifyNotesReady),
      notifyStuck(notifyStuck),
      notifySounds(notifySounds),
      storageWarnBytes(storageWarnBytes),
      autoUpdate(autoUpdate),
      recordingsFolder(std::move(recordingsFolder)),
      glassMatchesMac(glassMatchesMac),
      glassLevel(glassLevel) {}

RuzoviredSettings RuzoviredSettings::load(const UserDefaults& defaults) {
    RuzoviredSettings settings;
    loadBool(defaults, Key::hideWhileSharing, settings.hideWhileSharing);
    // An empty identifier counts as no preference, so the field is replaced only by a non-empty
    // text.
    if (auto uid = defaults.stringValue(rawValue(Key::preferredInputDeviceUID)); uid && !uid->empty()) {
        settings.preferredInputDeviceUID = std::move(*uid);
    }
    loadBool(defaults, Key::unplannedCalls, settings.unplannedCalls);
    if (auto text = defaults.stringValue(rawValue(Key::appearance))) {
        // Text that names no known appearance selects system; when no text is stored, the default
        // from the constructor stays. The panel position below follows the same pattern with
        // topCentre.
        settings.appearance = ruzoviredAppearanceFromRawValue(*text).value_or(RuzoviredAppearance::system);
    }
    loadBool(defaults, Key::showElapsed, settings.showElapsed);
    if (auto text = defaults.stringValue(rawValue(Key::haloPosition))) {
        settings.haloPosition = haloPositionFromRawValue(*text).value_or(HaloPosition::topCentre);
    }
    if (auto data = defaults.dataValue(rawValue(Key::haloAnchors))) {
        // Stored data replaces the anchors even when it cannot be decoded, in which case the map
        // becomes empty.
        settings.haloAnchors = decodeAnchors(*data);
    }
    // An absent text compares unequal to "never", so no separate check is needed. Any other text
    // leaves the default policy in place.
    if (auto text = defaults.stringValue(rawValue(Key::meetingStartPolicy)); text == "never") {
        settings.meetingStartPolicy = MeetingStartPolicy::never;
    }
    loadBool(defaults, Key::stopAtMeetingEnd, settings.stopAtMeetingEnd);
    loadBool(defaults, Key::notifyUpcoming, settings.notifyUpcoming);
    loadBool(defaults, Key::notifyNotesReady, settings.notifyNotesReady);
    loadBool(defaults, Key::notifyStuck, settings.notifyStuck);
    loadBool(defaults, Key::notifySounds, settings.notifySounds);
    // A threshold must be at least one byte: a stored 0 or -5 is ignored and the default kept,
    // while 1 is accepted.
    if (auto bytes = defaults.integerValue(rawValue(Key::storageWarnBytes)); bytes && *bytes >= 1) {
        settings.storageWarnBytes = *bytes;
    }
    loadBool(defaults, Key::autoUpdate, settings.autoUpdate);
    settings.recordingsFolder = loadRecordingsFolder(defaults);
    // Shares loadGlass() with callers that want only the glass values, so both read them by the
    // same rules.
    const Glass glass = loadGlass(defaults);
    settings.glassMatchesMac = glass.matchesMac;
    settings.glassLevel = glass.level;
    return settings;
}

// Reads just the two glass keys, starting from the defaults of Glass. A stored level passes
// through clampedGlassLevel(); without one the default level stays.
RuzoviredSettings::Glass RuzoviredSettings::loadGlass(const UserDefaults& defaults) {
    Glass glass;
    loadBool(defaults, Key::glassMatchesMac, glass.matchesMac);
    if (auto level = defaults.doubleValue(rawValue(Key::glassLevel))) {
        glass.level = clampedGlassLevel(*level);
    }
    return glass;
}

// Stores the fields one key at a time through separate calls, not as a single transaction.
void RuzoviredSettings::save(UserDefaults& defaults) const {
    defaults.setBool(rawValue(Key::hideWhileSharing), hideWhileSharing);
    if (preferredInputDeviceUID) {
        defaults.setString(rawValue(Key::preferredInputDeviceUID), *preferredInputDeviceUID);
    } else {
        // Without the removal, a device chosen earlier would come back at the next load.
        defaults.removeObject(rawValue(Key::preferredInputDeviceUID));
    }
    defaults.setBool(rawValue(Key::unplannedCalls), unplannedCalls);
    // Stored as text rather than as the enumerator's number, so reordering the enumerators does
    // not change what a saved value means.
    defaults.setString(rawValue(Key::appearance), std::string(rawValue(appearance)));
    defaults.setBool(rawValue(Key::showElapsed), showElapsed);
    defaults.setString(rawValue(Key::haloPosition), std::string(rawValue(haloPosition)));
    // An empty map still encodes, as {}, and is stored. Only anchors that JSON cannot hold lead to
    // the removal below, which also drops any set saved before.
    if (auto data = encodeAnchors(haloAnchors)) {
        defaults.setData(rawValue(Key::haloAnchors), std::move(*data));
    } else {
        defaults.removeObject(rawValue(Key::haloAnchors));
    }
    defaults.setString(rawValue(Key::meetingStartPolicy), std::string(rawValue(meetingStartPolicy)));
    defaults.setBool(rawValue(Key::stopAtMeetingEnd), stopAtMeetingEnd);
    defaults.setBool(rawValue(Key::notifyUpcoming), notifyUpcoming);
    defaults.setBool(rawValue(Key::notifyNotesReady), notifyNotesReady);
    defaults.setBool(rawValue(Key::notifyStuck), notifyStuck);
    defaults.setBool(rawValue(Key::notifySounds), notifySounds);
    defaults.setInteger(rawValue(Key::storageWarnBytes), storageWarnBytes);
    defaults.setBool(rawValue(Key::autoUpdate), autoUpdate);
    // Path and bookmark are written or removed as a pair by the helper, matching how
    // loadRecordingsFolder() reads them.
    saveRecordingsFolder(recordingsFolder, defaults);
    defaults.setBool(rawValue(Key::glassMatchesMac), glassMatchesMac);
    defaults.setDouble(rawValue(Key::glassLevel), glassLevel);
}

}  // namespace ruzovired
