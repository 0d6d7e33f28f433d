/*
 * Calls the handler as a plain function: a test installs it with a log path and a prefix, passes
 * it a made-up fault record and reads the file back. The log and prefix in use belong to the whole
 * process, so the handler is called only after an installation, and a later one replaces the
 * earlier. The fixture restores the signal actions and gives each test its own folder.
 */
#include "RuzoviredCrashSignal.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "common/TempDir.h"
#include "common/TextFiles.h"
#include "crash_signal/SignalActionsGuard.h"

// The module inside the test process: what installation sets up and what the handler writes when
// it is handed a fault. Signals that really end a process are in FatalSignalTest.

namespace ruzovired {
namespace {

using testing::readText;
using testing::SignalActionsGuard;
using testing::writeText;

// The information record of a fault, which makes the handler return instead of raising again.
siginfo_t faultInfo() {
    siginfo_t info{};
    // Left at zero the code would equal SI_USER, which marks a signal sent with kill();
    // SEGV_ACCERR marks a fault reported by the kernel.
    info.si_code = SEGV_ACCERR;
    return info;
}

class CrashSignalModuleTest : public ::testing::Test {
  protected:
    SignalActionsGuard guard;
    ruzovired::testing::TempDir folder;
    // Initialised from folder, so it must stay declared after it.
    std::filesystem::path crashLog = folder / "crash.log";
};

TEST_F(CrashSignalModuleTest, installsTheHandlerForEveryFatalSignalAndCreatesAPrivateFile) {
    ASSERT_EQ(orvik_crash_signal_install(crashLog.c_str(), "prefix "), 0);

    for (const int signal : SignalActionsGuard::signals) {
        struct sigaction action {};
        ASSERT_EQ(::sigaction(signal, nullptr, &action), 0);
        EXPECT_EQ(action.sa_sigaction, &orvik_crash_signal_handler) << "signal " << signal;
        // SA_SIGINFO is what passes the siginfo_t to the handler, and SA_RESETHAND returns the
        // signal to its default action on delivery, so a second fault inside the handler is not
        // caught again. Other flags are masked out and may be set freely.
        EXPECT_EQ(action.sa_flags & (SA_SIGINFO | SA_RESETHAND), SA_SIGINFO | SA_RESETHAND)
            << "signal " << signal;
    }
    struct stat info {};
    ASSERT_EQ(::stat(crashLog.c_str(), &info), 0);
    // The mask drops the file type bits from st_mode, leaving read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    EXPECT_EQ(info.st_size, 0);
}

TEST_F(CrashSignalModuleTest, aCrashLogThatCannotBeOpenedChangesNothing) {
    struct sigaction before {};
    ::sigaction(SIGABRT, nullptr, &before);

    EXPECT_EQ(orvik_crash_signal_install((folder / "missing" / "crash.log").c_str(), "prefix "), -1);

    struct sigaction after {};
    ::sigaction(SIGABRT, nullptr, &after);
    EXPECT_EQ(after.sa_sigaction, before.sa_sigaction);
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

TEST_F(CrashSignalModuleTest, aFaultAppendsOneLineAndRestoresTheDefaultAction) {
    writeText(crashLog, "earlier line\n");
    ASSERT_EQ(orvik_crash_signal_install(crashLog.c_str(), "[crash] sig="), 0);

    siginfo_t info = faultInfo();
    // A direct call is no signal delivery, so SA_RESETHAND has no effect here; the default action
    // found below must have been set by the handler itself.
    orvik_crash_signal_handler(SIGSEGV, &info, nullptr);

    EXPECT_EQ(readText(crashLog), "earlier line\n[crash] sig=11\n");
    struct sigaction action {};
    ::sigaction(SIGSEGV, nullptr, &action);
    EXPECT_EQ(action.sa_handler, SIG_DFL);
}

TEST_F(CrashSignalModuleTest, aSecondInstallationWritesOnlyToTheNewFileWithTheNewPrefix) {
    const auto firstLog = folder / "first.log";
    ASSERT_EQ(orvik_crash_signal_install(firstLog.c_str(), "first sig="), 0);
    ASSERT_EQ(orvik_crash_signal_install(crashLog.c_str(), "second sig="), 0);

    siginfo_t info = faultInfo();
    orvik_crash_signal_handler(SIGBUS, &info, nullptr);

    // The first log stays empty although its installation succeeded, so the handler holds one
    // target and not a list.
    EXPECT_EQ(readText(firstLog), "");
    EXPECT_EQ(readText(crashLog), "second sig=7\n");
}

struct LineCase {
    const char* name;
    std::string prefix;
    int signal;
    std::string expected;
};

void PrintTo(const LineCase& value, std::ostream* out) {
    *out << value.name;
}

// Adds the parameter to the existing fixture, so these cases share its guard and crashLog.
class CrashSignalLineTest : public CrashSignalModuleTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(CrashSignalLineTest, writesThePrefixTheSignalNumberAndALineFeed) {
    const LineCase& line = GetParam();
    ASSERT_EQ(orvik_crash_signal_install(crashLog.c_str(), line.prefix.c_str()), 0);

    siginfo_t info = faultInfo();
    orvik_crash_signal_handler(line.signal, &info, nullptr);

    EXPECT_EQ(readText(crashLog), line.expected);
}

// At most 511 bytes of the prefix are kept. The 512-byte prefix ends in "q", and its absence shows
// that the cut falls at the end; the signal number and line feed still follow in full. A negative
// number such as -4 is written as 0.
INSTANTIATE_TEST_SUITE_P(Cases, CrashSignalLineTest,
                         ::testing::Values(LineCase{"shortPrefix", "sig=", SIGFPE, "sig=8\n"},
                                           LineCase{"emptyPrefix", "", SIGILL, "4\n"},
                                           LineCase{"negativeSignalWritesZero", "sig=", -4, "sig=0\n"},
                                           LineCase{"severalDigits", "sig=", 64, "sig=64\n"},
                                           LineCase{"prefixOf511BytesKeptWhole", std::string(511, 'p'),
                                                    SIGABRT, std::string(511, 'p') + "6\n"},
                                           LineCase{"prefixOf512BytesCutTo511", std::string(511, 'p') + "q",
                                                    SIGABRT, std::string(511, 'p') + "6\n"},
                                           LineCase{"longPrefixCutTo511", std::string(2000, 'p'), SIGSEGV,
                                                    std::string(511, 'p') + "11\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruzovired
