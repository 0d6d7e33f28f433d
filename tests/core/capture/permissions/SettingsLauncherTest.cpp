/*
 * Checks the search for a settings program along a colon-separated path and the launching of what
 * was found. The fixture writes small scripts under the names of real settings programs into
 * folders of a temporary directory, and the tests join those folders into search paths. Results
 * are compared as whole launchers, program and arguments together. The last test launches a script
 * that records its arguments in a file, then polls for that file.
 */
#include "capture/permissions/SettingsLauncher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "common/Patience.h"
#include "common/TempDir.h"
#include "common/TextFiles.h"

namespace ruzovired {
namespace {

using testing::readText;
using testing::writeText;

class SettingsLauncherTest : public ::testing::Test {
  protected:
    // The mode is set after writing, so a test can leave a file with the right name that may not
    // be run, as with 0644.
    std::filesystem::path program(const std::string& folder, const std::string& name, mode_t mode = 0755) {
        const auto path = temp / folder / name;
        writeText(path, "#!/bin/sh\nexit 0\n");
        ::chmod(path.c_str(), mode);
        return path;
    }

    testing::TempDir temp;
};

TEST_F(SettingsLauncherTest, TakesTheFirstSettingsProgramInPreferenceOrder) {
    const auto pavucontrol = program("a", "pavucontrol");
    const auto gnome = program("b", "gnome-control-center");
    const auto kde = program("c", "systemsettings");
    const std::string a = (temp / "a").string();
    const std::string b = (temp / "b").string();
    const std::string c = (temp / "c").string();

    // The preference goes by program, not by place in the path: pavucontrol comes first in folder
    // a, yet gnome-control-center in b wins. Taking away the winner's folder each time brings out
    // the next choice.
    EXPECT_EQ(SettingsLauncher::findSoundSettings(a + ":" + b + ":" + c),
              (SettingsLauncher{gnome, {"sound"}}));
    EXPECT_EQ(SettingsLauncher::findSoundSettings(a + ":" + c), (SettingsLauncher{kde, {"kcm_pulseaudio"}}));
    EXPECT_EQ(SettingsLauncher::findSoundSettings(a), (SettingsLauncher{pavucontrol, {}}));
    EXPECT_EQ(SettingsLauncher::findSoundSettings(""), std::nullopt);
}

TEST_F(SettingsLauncherTest, TakesTheFirstNotificationSettingsProgramAndNothingElse) {
    program("a", "pavucontrol");
    const auto gnome = program("b", "gnome-control-center");
    const auto kde = program("c", "systemsettings");
    const std::string a = (temp / "a").string();
    const std::string b = (temp / "b").string();
    const std::string c = (temp / "c").string();

    // KDE's folder stands first here and GNOME's program is still taken.
    EXPECT_EQ(SettingsLauncher::findNotificationSettings(c + ":" + b),
              (SettingsLauncher{gnome, {"notifications"}}));
    EXPECT_EQ(SettingsLauncher::findNotificationSettings(a + ":" + c),
              (SettingsLauncher{kde, {"kcm_notifications"}}));
    EXPECT_EQ(SettingsLauncher::findNotificationSettings(a), std::nullopt)
        << "the sound mixer has no notifications page";
}

TEST_F(SettingsLauncherTest, IgnoresNonExecutablesFoldersAndRelativeEntries) {
    program("plain", "pavucontrol", 0644);
    std::filesystem::create_directories(temp / "dir" / "gnome-control-center");
    program("rel", "systemsettings");
    // The entries are a folder with a non-executable file, one where the program's name belongs to
    // a folder, an empty entry, the relative "rel" and ".".
    const std::string path = (temp / "plain").string() + ":" + (temp / "dir").string() + "::rel:.";
    // A relative entry would name a program in the working folder: never taken.
    const auto previous = std::filesystem::current_path();
    // From here "rel" would lead to an executable systemsettings, so finding nothing shows that
    // the entry was skipped and not merely unresolved. The old folder is restored before the
    // check, as it is shared by the whole process.
    std::filesystem::current_path(temp.path());
    const auto found = SettingsLauncher::findSoundSettings(path);
    std::filesystem::current_path(previous);
    EXPECT_EQ(found, std::nullopt);
}

TEST_F(SettingsLauncherTest, LaunchStartsTheProgramWithItsArgumentsWithoutAShell) {
    const auto marker = temp / "started";
    const auto script = temp / "settings";
    // The script writes each argument followed by a bar to a .tmp file and then renames it. The
    // marker thus appears with its full content, and the polling loop cannot read it half written.
    writeText(script, "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + marker.string() + ".tmp\"\nmv \"" +
                          marker.string() + ".tmp\" \"" + marker.string() + "\"\n");
    ::chmod(script.c_str(), 0755);
    // A shell would expand the second argument and split it at the semicolon; it must arrive as
    // one untouched word.
    ASSERT_TRUE((SettingsLauncher{script, {"sound", "$(touch nope) ;"}}.launch()));

    const auto deadline = std::chrono::steady_clock::now() + ruzovired::testing::kPatience;
    while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_EQ(readText(marker), "sound|$(touch nope) ;|");
    EXPECT_FALSE(std::filesystem::exists(temp / "nope"));
    // A program that does not exist is reported through the return value.
    EXPECT_FALSE((SettingsLauncher{temp / "missing", {}}.launch()));
}

}  // namespace
}  // namespace ruzovired
