/*
 * Compares the generated desktop file and the icon named by the build with the names the
 * application gives itself at run time. The file is read as plain lines and most entries are
 * matched as whole lines, so an extra space or another value fails the test. Each test reads the
 * file afresh; the last one also sets the application's names in Qt, which is state of the whole
 * process.
 */
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtSvg/QSvgRenderer>

#include <fstream>
#include <string>
#include <vector>

#include "launch/ApplicationIdentity.h"

#ifndef ORVIK_APP_DESKTOP_FILE
#error "the build names the generated desktop file in ORVIK_APP_DESKTOP_FILE"
#endif
#ifndef ORVIK_APP_ICON_FILE
#error "the build names the icon it installs in ORVIK_APP_ICON_FILE"
#endif

namespace ruzovired {
namespace {

std::vector<std::string> desktopFileLines() {
    // A file that cannot be opened gives an empty list rather than an error, so a missing file
    // shows up as missing entries.
    std::ifstream file(ORVIK_APP_DESKTOP_FILE);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(DesktopFile, opensOrvikURLsWithTheInstalledProgramTakingTheURLAsItsArgument) {
    const auto lines = desktopFileLines();
    // Has to stop the test here, since front() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "[Desktop Entry]");
    const auto has = [&](const std::string& wanted) {
        return std::find(lines.begin(), lines.end(), wanted) != lines.end();
    };
    EXPECT_TRUE(has("Type=Application"));
    EXPECT_TRUE(has("MimeType=x-scheme-handler/orvik;"));
    const auto exec = std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& line) { return line.starts_with("Exec="); });
    ASSERT_NE(exec, lines.end());
    // The program must be given by its absolute path, with %u as the place for a single URL.
    // "Exec=/usr/bin/OrvikRuzovired %u" passes, while "Exec=OrvikRuzovired %u" fails on the
    // missing slash.
    EXPECT_TRUE(exec->starts_with("Exec=/")) << *exec;
    EXPECT_TRUE(exec->ends_with("/OrvikRuzovired %u")) << *exec;
}

// Notifications name the same icon, by the bundle identifier; the theme finds it only under that name.
TEST(DesktopFile, namesTheInstalledThemeIconThatNotificationsNameToo) {
    const auto lines = desktopFileLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Icon=ai.brenvale.ruzovired"), lines.end());
    EXPECT_TRUE(std::string(ORVIK_APP_ICON_FILE).ends_with("/ai.brenvale.ruzovired.svg"));
    const QSvgRenderer icon(QString::fromUtf8(ORVIK_APP_ICON_FILE));
    ASSERT_TRUE(icon.isValid());
    EXPECT_EQ(icon.defaultSize().width(), icon.defaultSize().height());
}

// Desktops match a window to its entry by the window's class or by the entry's file name; either way
// the windows then show the entry's name and icon instead of the program's file name.
TEST(DesktopFile, matchesTheApplicationsWindowsByTheirClassAndTheEntrysName) {
    const auto lines = desktopFileLines();
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "StartupWMClass=" + std::string(ApplicationIdentity::kName)),
        lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Name=" + std::string(ApplicationIdentity::kName)),
              lines.end());
    // Qt's desktopFileName, checked below, leaves out the ".desktop" suffix, so the suffix is
    // added here to compare the same constant with the file's real name.
    EXPECT_TRUE(std::string(ORVIK_APP_DESKTOP_FILE)
                    .ends_with("/" + std::string(ApplicationIdentity::kDesktopEntry) + ".desktop"));

    ApplicationIdentity::nameTheApplication();
    EXPECT_EQ(QCoreApplication::applicationName().toStdString(), ApplicationIdentity::kName);
    EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), ApplicationIdentity::kDesktopEntry);
}

}  // namespace
}  // namespace ruzovired
