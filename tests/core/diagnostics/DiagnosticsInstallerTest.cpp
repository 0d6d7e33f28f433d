/*
 * Runs DiagnosticsInstaller::install with a usable logs folder, with none, and with one that
 * cannot be created. The child compares the terminate handler, the SIGABRT action, the shared log
 * and the captured system messages with what that situation should give. setupIn fixes the build,
 * the OS and the launch time, so the folder is the only thing that varies. The first child ends in
 * a real crash, and the other two report through endChild.
 */
#include "diagnostics/DiagnosticsInstaller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/LogCapture.h"
#include "common/TempDir.h"
#include "common/TextFiles.h"
#include "crash_signal/TestChildProcess.h"

// The installer changes process-wide state (the terminate handler, the signal actions, the one
// diagnostics log), so each case runs in a child of its own. The child checks what it can see
// inside the process and exits with the number of failures; a crash it is meant to have is
// checked by the parent from the files it leaves.

namespace ruzovired {
namespace {

using namespace std::chrono;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::readText;
using ::testing::StartsWith;
using testing::TestChildProcess;
using testing::writeText;

// A fixed launch time lets the signal breadcrumb be compared as a whole line.
const system_clock::time_point kLaunched =
    sys_days(year(2025) / March / 5) + hours(14) + minutes(7) + seconds(9) + milliseconds(123);

[[gnu::noinline]] void throwRuntimeErrorPastInstaller() {
    throw std::runtime_error("not caught");
}
// noexcept turns the escaping exception into a call of std::terminate, which runs the handler that
// the installer has set.
void letAnExceptionEscapePastInstaller() noexcept {
    throwRuntimeErrorPastInstaller();
}

// With a null new action, sigaction only reads the current one. The default action has no
// SA_SIGINFO, so the flag shows that a handler taking signal details is in place. SIGABRT is the
// one signal looked at.
bool fatalSignalHandlerInstalled() {
    struct sigaction action {};
    ::sigaction(SIGABRT, nullptr, &action);
    return (action.sa_flags & SA_SIGINFO) != 0;
}

// nullopt stands for a logs directory that could not be resolved.
DiagnosticsInstaller::Setup setupIn(std::optional<std::filesystem::path> logs) {
    return {.logsDirectory = std::move(logs),
            .shortVersion = "0.4.2",
            .bundleVersion = "4002",
            .os = "Linux 6.1",
            .launched = kLaunched};
}

class DiagnosticsInstallerTest : public ::testing::Test {
  protected:
    // In the child: captures the system log for the test's checks.
    void SetUp() override {
        if (TestChildProcess::childFolder()) {
            systemLog.emplace();
        }
    }
    // In the child: ends it with the number of failures, before anything else can run.
    [[noreturn]] void endChild() { ::_exit(HasFailure() ? 1 : 0); }

    // Stays empty in the parent, so tests may use it only inside the child's branch.
    std::optional<testing::LogCapture> systemLog;
};

TEST_F(DiagnosticsInstallerTest, installsTheLogAndBothHandlersOnceAndTheyWriteWhenTheProcessDies) {
    if (const auto folder = TestChildProcess::childFolder()) {
        const std::terminate_handler before = std::get_terminate();
        const auto log = DiagnosticsInstaller::install(setupIn(*folder / "Logs"));
        // Fatal, because the next checks dereference the log.
        ASSERT_NE(log, nullptr);
        EXPECT_EQ(log->directory(), *folder / "Logs");
        // setupIn names no limits, so these two values come from the installer itself.
        EXPECT_EQ(log->maxBytes(), 1'048'576);
        EXPECT_EQ(log->maxFiles(), 5);
        EXPECT_EQ(DiagnosticsInstaller::diagnosticsLog(), log);
        EXPECT_NE(std::get_terminate(), before);
        EXPECT_TRUE(fatalSignalHandlerInstalled());
        EXPECT_THAT(systemLog->messages(), IsEmpty());

        const std::terminate_handler installed = std::get_terminate();
        // A second call returns the first log and ignores its own setup: "Other" is not created,
        // and the terminate handler stays the same, so it is not chained to itself.
        EXPECT_EQ(DiagnosticsInstaller::install(setupIn(*folder / "Other")), log);
        EXPECT_EQ(std::get_terminate(), installed);
        EXPECT_FALSE(std::filesystem::exists(*folder / "Other"));
        // Failures must be reported before the intended crash. After it the parent sees only
        // signal 6, whether the checks above passed or not.
        if (HasFailure()) {
            endChild();
        }
        // The previous handler, the runtime's own, aborts: both breadcrumbs are written.
        letAnExceptionEscapePastInstaller();
    }

    ruzovired::testing::TempDir folder;
    TestChildProcess child(folder.path());
    // Signal 6 is SIGABRT. The terminate handler writes its line and chains to the runtime's
    // handler, which aborts; the signal handler then writes its own line, and the process must
    // still die from the signal.
    EXPECT_EQ(child.waitForEnd(), "killed by signal 6");
    EXPECT_EQ(
        readText(folder / "Logs" / "crash.log"),
        "[ruzovired.crash] source=signal launched=2025-03-05T14:07:09.123Z build=0.4.2+4002 os=Linux_6.1 "
        "sig=6\n");
    // The time of the crash and the frames differ from run to run, so only the fixed parts are
    // matched. The newline count shows that a single line was written.
    const std::string events = readText(folder / "Logs" / "ruzovired.log");
    EXPECT_THAT(events, StartsWith("[ruzovired.crash] source=objc at="));
    EXPECT_THAT(events, HasSubstr(" build=0.4.2+4002 os=Linux_6.1 name=std::runtime_error frames="));
    EXPECT_EQ(std::count(events.begin(), events.end(), '\n'), 1);
}

TEST_F(DiagnosticsInstallerTest, anUnresolvedFolderInstallsNothing) {
    if (TestChildProcess::childFolder()) {
        const std::terminate_handler before = std::get_terminate();
        EXPECT_EQ(DiagnosticsInstaller::install(setupIn(std::nullopt)), nullptr);
        EXPECT_EQ(DiagnosticsInstaller::diagnosticsLog(), nullptr);
        // Without a folder neither handler is installed, and the process is left as it was found.
        EXPECT_EQ(std::get_terminate(), before);
        EXPECT_FALSE(fatalSignalHandlerInstalled());
        // ElementsAre allows exactly this one entry, with its level and category.
        EXPECT_THAT(systemLog->entries(), ElementsAre(CapturingSystemLogSink::Entry{
                                              SystemLogLevel::error, "diagnostics",
                                              "diagnostics: the logs directory could not be resolved"}));
        endChild();
    }

    ruzovired::testing::TempDir folder;
    TestChildProcess child(folder.path());
    EXPECT_EQ(child.waitForEnd(), "exited with 0");
}

TEST_F(DiagnosticsInstallerTest, aFolderThatCannotBeCreatedKeepsTheExceptionHandlerAndTheLog) {
    if (const auto folder = TestChildProcess::childFolder()) {
        // A regular file in the place of the parent directory makes creating "file/Logs" fail even
        // for a user whom permissions would not stop.
        writeText(*folder / "file", "in the way");
        const std::terminate_handler before = std::get_terminate();
        const auto log = DiagnosticsInstaller::install(setupIn(*folder / "file" / "Logs"));
        // Only the fatal-signal handlers are lost here. The log object is still returned and
        // shared, and the terminate handler is still replaced.
        EXPECT_NE(log, nullptr);
        EXPECT_EQ(DiagnosticsInstaller::diagnosticsLog(), log);
        EXPECT_NE(std::get_terminate(), before);
        EXPECT_FALSE(fatalSignalHandlerInstalled());
        // The order counts too: the folder's failure is reported first, then what follows from it.
        EXPECT_THAT(systemLog->messages(),
                    ElementsAre("diagnostics: the logs directory could not be created",
                                "diagnostics: the fatal-signal handlers did not install"));
        endChild();
    }

    ruzovired::testing::TempDir folder;
    TestChildProcess child(folder.path());
    EXPECT_EQ(child.waitForEnd(), "exited with 0");
}

}  // namespace
}  // namespace ruzovired
