/*
 * Checks a login item kept as a desktop entry in an autostart folder, both through its own status
 * and through LoginItemModel, which switches it on and off. The fixture supplies the temporary
 * home and the two paths, and item() builds a new login item over them, so state passes from one
 * item to another through the entry on disk. The parameterised cases write an entry by hand, then
 * read its status or switch it on. The last test makes the folder read-only and, when run as root,
 * moves the switch into an unprivileged child process that reports through a pipe.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "common/TempDir.h"
#include "common/TextFiles.h"
#include "settings/doubles/ScriptedLoginItem.h"
#include "settings/login/LoginItemModel.h"
#include "settings/login/XdgAutostartLoginItem.h"

namespace ruzovired {
namespace {

// A real autostart folder in a temporary configuration home, and a program path that needs quoting.
class XdgAutostartLoginItemTest : public ::testing::Test {
  protected:
    std::filesystem::path entry() const { return autostart / XdgAutostartLoginItem::kFileName; }
    std::unique_ptr<XdgAutostartLoginItem> item() const {
        return std::make_unique<XdgAutostartLoginItem>(autostart, executable);
    }
    // The folder is made first because an ofstream does not create missing folders. The stream is
    // a temporary, so it is flushed and closed when the statement ends and the text can be read
    // straight after.
    void writeEntry(const std::string& text) const {
        std::filesystem::create_directories(autostart);
        std::ofstream(entry()) << text;
    }

    // Must stay above autostart: members are initialised in declaration order, and autostart is
    // built from home.
    testing::TempDir home;
    std::filesystem::path autostart = home / "autostart";
    std::filesystem::path executable = "/opt/Orvik Apps/100% \"real\" $bin/OrvikRuzovired";
};

TEST_F(XdgAutostartLoginItemTest, makingTheModelWritesNothing) {
    LoginItemModel model(item());
    EXPECT_FALSE(model.isEnabled());
    EXPECT_FALSE(std::filesystem::exists(autostart));
}

TEST_F(XdgAutostartLoginItemTest, enablingWritesAValidEntryWhoseExecKeepsThePathAndThenReadsEnabled) {
    LoginItemModel model(item());
    model.setEnabled(true);

    EXPECT_TRUE(model.isEnabled());
    EXPECT_FALSE(model.errorText());
    // The mask keeps the nine read, write and execute bits, so set-id and sticky bits are not
    // compared.
    EXPECT_EQ(std::filesystem::status(entry()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));
    // The single quotes keep the shell from splitting the path. Output is dropped and just the
    // exit status counts, so the tool must be installed for this check to pass.
    const std::string command = "desktop-file-validate '" + entry().string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << testing::readText(entry());
    const auto text = testing::readText(entry());
    // Two layers of escaping meet here: quoting turns a double quote or dollar sign into a
    // backslash pair, then the entry's string escaping doubles that backslash. A percent sign is
    // doubled because a single one starts a field code.
    EXPECT_NE(text.find(R"(Exec="/opt/Orvik Apps/100%% \\"real\\" \\$bin/OrvikRuzovired")"),
              std::string::npos)
        << text;
}

TEST_F(XdgAutostartLoginItemTest, disablingRemovesTheEntryAndAnAbsentEntryIsNoFailure) {
    LoginItemModel model(item());
    model.setEnabled(true);
    model.setEnabled(false);
    EXPECT_FALSE(std::filesystem::exists(entry()));
    // The entry is already gone by now, so this second switch-off covers removing a file that does
    // not exist.
    model.setEnabled(false);
    EXPECT_FALSE(model.errorText());
    EXPECT_FALSE(model.isEnabled());
}

struct AutostartEntryCase {
    const char* name;
    const char* text;
    LoginItemStatus status;
};

class XdgAutostartEntryStatusTest : public XdgAutostartLoginItemTest,
                                    public ::testing::WithParamInterface<AutostartEntryCase> {};

TEST_P(XdgAutostartEntryStatusTest, anExistingEntryCountsAsEnabledUnlessItTurnsItselfOff) {
    writeEntry(GetParam().text);
    EXPECT_EQ(item()->status(), GetParam().status);
}

// The last case has Hidden=true under a second group, where it leaves the entry enabled. The
// lambda turns each case's name into the test's suffix, so the names must be unique and valid in a
// test name.
INSTANTIATE_TEST_SUITE_P(
    Entries, XdgAutostartEntryStatusTest,
    ::testing::Values(
        AutostartEntryCase{"plain", "[Desktop Entry]\nType=Application\nExec=x\n", LoginItemStatus::enabled},
        AutostartEntryCase{"hidden", "[Desktop Entry]\nHidden=true\n", LoginItemStatus::notRegistered},
        AutostartEntryCase{"gnomeOff", "[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n",
                           LoginItemStatus::notRegistered},
        AutostartEntryCase{"hiddenInAnotherGroup",
                           "[Desktop Entry]\nExec=x\n[Desktop Action a]\nHidden=true\n",
                           LoginItemStatus::enabled}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(XdgAutostartEntryStatusTest, theSwitchAloneTurnsOnAnEntryTheDesktopTurnedOff) {
    writeEntry(GetParam().text);
    LoginItemModel model(item());
    model.setEnabled(true);
    EXPECT_TRUE(model.isEnabled()) << "no approval elsewhere is needed";
    EXPECT_FALSE(model.errorText());
}

TEST(XdgAutostartLoginItem, withoutAKnownProgramPathTheItemIsNotFound) {
    testing::TempDir home;
    EXPECT_EQ(XdgAutostartLoginItem(home.path(), std::nullopt).status(), LoginItemStatus::notFound);
}

TEST_F(XdgAutostartLoginItemTest, anUnwritableFolderLeavesTheSystemTextUnderASwitchThatStaysOff) {
    // Reading and searching the folder stay allowed while creating files in it is refused. The
    // home is opened to other users because the unprivileged child has to pass through it to reach
    // the folder.
    std::filesystem::create_directories(autostart);
    ::chmod(autostart.c_str(), 0555);
    ::chmod(home.path().c_str(), 0755);
    // Root writes anywhere: the refusal is seen from an unprivileged user in a child process.
    const bool asOtherUser = ::geteuid() == 0;
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    // Without root no fork is needed: child is set to 0 and the same branch runs in the test's own
    // process.
    const pid_t child = asOtherUser ? ::fork() : 0;
    if (child == 0) {
        // The group goes first, since a process that has given up root can no longer change its
        // group.
        if (asOtherUser && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(3);
        }
        LoginItemModel model(item());
        model.setEnabled(true);
        const std::string line = (model.isEnabled() ? "on|" : "off|") + model.errorText().value_or("");
        if (!asOtherUser) {
            ::close(report[0]);
            ::close(report[1]);
            EXPECT_EQ(line, "off|Permission denied");
            return;
        }
        // The child leaves through _exit so that it neither runs the remaining tests nor destroys
        // the fixture's temporary home, which the parent still owns. Exit code 4 marks an
        // incomplete write, 3 a failed change of user.
        const auto written = ::write(report[1], line.data(), line.size());
        ::_exit(written == static_cast<ssize_t>(line.size()) ? 0 : 4);
    }
    ::close(report[1]);
    int childStatus = 0;
    ASSERT_EQ(::waitpid(child, &childStatus, 0), child);
    char buffer[256] = {};
    // Reading after the child has ended works because the short line waits in the pipe's buffer.
    const auto got = ::read(report[0], buffer, sizeof buffer - 1);
    ::close(report[0]);
    ASSERT_TRUE(WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0) << childStatus;
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0U), "off|Permission denied");
}

}  // namespace
}  // namespace ruzovired
