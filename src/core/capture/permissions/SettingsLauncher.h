#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruzovired {

// Opens a page of the desktop's settings (sound, notifications): a fixed program with fixed
// arguments, started without a shell.
struct SettingsLauncher {
    std::filesystem::path program;  // absolute
    std::vector<std::string> arguments;

    bool operator==(const SettingsLauncher&) const = default;

    // The first of "gnome-control-center sound", "systemsettings kcm_pulseaudio" and "pavucontrol"
    // whose program is an executable file in a folder of `searchPath` (a PATH value).
    static std::optional<SettingsLauncher> findSoundSettings(std::string_view searchPath);
    // The same over this process's PATH.
    static std::optional<SettingsLauncher> findSoundSettings();
    // The first of "gnome-control-center notifications" and "systemsettings kcm_notifications" on
    // `searchPath`, as above.
    static std::optional<SettingsLauncher> findNotificationSettings(std::string_view searchPath);
    static std::optional<SettingsLauncher> findNotificationSettings();

    // Starts the program and returns at once; false when it could not be started.
    bool launch() const;
};

}  // namespace ruzovired
