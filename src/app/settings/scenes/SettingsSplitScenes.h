#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "appearance/ColorScheme.h"
#include "capture/InputDevice.h"
#include "library/fixture/MeetingsListFixture.h"
#include "settings/SettingsPane.h"
#include "settings/calendars/VisibleCalendarsModel.h"
#include "settings/calendars/VisibleCalendarsState.h"
#include "settings/login/LoginItemStatus.h"
#include "settings/panes/RecordingPermissions.h"
#include "snapshot/Snapshot.h"

namespace ruzovired {

// The Settings window's snapshot scenes: the split window opened on one pane over fixed values (an
// in-memory preference store, a login item with a fixed status, fixed calendars, folder and input
// devices), with the lines and control titles that describe each. Nothing reads or writes the
// preferences, the keyring, the login entry or the recordings folder, and no panel opens. Static
// members only; views are built on the main thread.
struct SettingsSplitScenes {
    // The calendars card's model: its state and the Team choice on hold, if any.
    struct Calendars {
        VisibleCalendarsState state;
        std::optional<VisibleCalendarsModel::TeamConfirm> confirming;
    };

    // One scene's inputs; every field but pane, scheme and name has the value most scenes use.
    struct Scene {
        SettingsPane pane = SettingsPane::general;
        ColorScheme scheme = ColorScheme::light;
        std::string name;
        LoginItemStatus loginStatus = LoginItemStatus::notRegistered;
        std::optional<std::filesystem::path> recordingsFolder;
        std::optional<Calendars> visibleCalendars;
        bool visibleCalendarsExpanded = false;
        std::vector<InputDevice> inputDevices;
        bool isMacOS26 = false;
        std::optional<bool> reduceTransparency;
        bool glassMatchesMac = true;
        double glassLevel = 0.5;
        // Granted: microphone, call audio, notifications.
        bool microphoneGranted = false;
        bool systemAudioGranted = false;
        bool notificationsGranted = false;
        std::optional<MeetingsListFixture::Scene> meetingsFixture;
    };

    SettingsSplitScenes() = delete;

    // The 47 scenes in catalogue order, each 760 points wide.
    static std::vector<Scene> scenes();
    static std::vector<Snapshot::Surface> surfaces();
    static Snapshot::Surface surface(const Scene& scene);

    // The scene's own reduce-transparency value, else the run's, else off.
    static bool resolvedReduceTransparency(const Scene& scene);
    static std::vector<std::string> modelLines(const Scene& scene);
    static std::vector<std::string> controlTitles(const Scene& scene);
    static std::string microphoneMenuLine(const std::vector<InputDevice>& devices);
    static std::string windowGlassLine(bool matchesMac, double level, bool reduceTransparency);

    static const std::vector<InputDevice>& recordingFixtureDevices();
    static const std::filesystem::path& storageFixtureFolder();
    static const std::vector<VisibleCalendar>& visibleCalendarsFixture();
};

}  // namespace ruzovired
