/*
 * Runs one test body in two processes for each case. The copy that finds a child folder installs
 * the handlers on crash.log there and plays the case's scenario; the original starts that copy,
 * waits for its end and compares the end and the log text. Where the parent sends the signal, a
 * ready and release handshake makes it arrive after the handlers are in place. Exit codes 3, 4 and
 * 5 separate a survived scenario, a failed page set-up and a failed installation.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ostream>
#include <string>

#include "common/TempDir.h"
#include "common/TextFiles.h"
#include "crash_signal/TestChildProcess.h"
#include "diagnostics/CrashBreadcrumb.h"

// A real process dies in each case: the child installs the handlers, then is signalled by the
// parent or faults by itself; the parent checks the crash log and how the child ended.

namespace ruzovired {
namespace {

using namespace std::chrono;
using testing::readText;
using testing::TestChildProcess;

const system_clock::time_point kLaunched =
    sys_days(year(2025) / March / 5) + hours(14) + minutes(7) + seconds(9) + milliseconds(123);
// The OS text is passed in with spaces and expected with underscores, so each field stays free of
// spaces; the signal number follows "sig=".
constexpr const char* kPrefix =
    "[ruzovired.crash] source=signal launched=2025-03-05T14:07:09.123Z build=0.4.2+4002 "
    "os=Debian_GNU/Linux_12_(bookworm)_6.1.0-18-amd64 sig=";

// A handler that wrongly returns lets the child reach this exit instead of dying by the signal.
constexpr int kSurvived = 3;

void waitToBeSignalled() {
    TestChildProcess::signalReady();
    TestChildProcess::waitForRelease();
    ::_exit(kSurvived);
}

void callAbort() {
    std::abort();
}

// The page is mapped writable and then made read-only, so the address is valid and the store
// breaks only its protection, which Linux reports as SIGSEGV. The volatile access keeps the
// compiler from dropping the store.
void writeToReadOnlyPage() {
    const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    void* page = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED || ::mprotect(page, size, PROT_READ) != 0) {
        ::_exit(kSurvived + 1);
    }
    *static_cast<volatile char*>(page) = 1;
    ::_exit(kSurvived);
}

void raiseAbort() {
    ::raise(SIGABRT);
    ::_exit(kSurvived);
}

#if defined(__x86_64__)
void breakpointInstruction() {
    asm volatile("int3");
    ::_exit(kSurvived);
}
#endif

struct FatalCase {
    const char* name;
    void (*scenario)();
    int sentByParent;  // 0: the child ends by itself
    int expectedSignal;
};

void PrintTo(const FatalCase& value, std::ostream* out) {
    *out << value.name;
}

const FatalCase kFatalCases[] = {
    {"killAbortFromAnotherProcess", waitToBeSignalled, SIGABRT, SIGABRT},
    {"killSegvFromAnotherProcess", waitToBeSignalled, SIGSEGV, SIGSEGV},
    {"killBusFromAnotherProcess", waitToBeSignalled, SIGBUS, SIGBUS},
    {"abort", callAbort, 0, SIGABRT},
    {"raise", raiseAbort, 0, SIGABRT},
    {"writeToReadOnlyPage", writeToReadOnlyPage, 0, SIGSEGV},
#if defined(__x86_64__)
    {"breakpointInstruction", breakpointInstruction, 0, SIGTRAP},
#endif
};

class FatalSignalTest : public ::testing::TestWithParam<FatalCase> {};

TEST_P(FatalSignalTest, leavesOneLineAndEndsByTheSignal) {
    const FatalCase& fatal = GetParam();
    if (const auto folder = TestChildProcess::childFolder()) {
        const bool installed = CrashBreadcrumb::installSignalHandlers(
            *folder / "crash.log", "0.4.2+4002", "Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64", kLaunched);
        if (!installed) {
            ::_exit(kSurvived + 2);
        }
        // No scenario returns: each one aborts or reaches _exit, so the child cannot run on into
        // the parent's half below.
        fatal.scenario();
    }

    ruzovired::testing::TempDir folder;
    TestChildProcess child(folder.path());
    if (fatal.sentByParent != 0) {
        ASSERT_TRUE(child.waitUntilReady());
        ASSERT_EQ(::kill(child.pid(), fatal.sentByParent), 0);
        child.release();
    }
    EXPECT_EQ(child.waitForEnd(), "killed by signal " + std::to_string(fatal.expectedSignal));
    // The whole file is compared, so a second line or a partial one fails too; for SIGABRT it must
    // end in "sig=6" and a line feed.
    EXPECT_EQ(readText(folder / "crash.log"), kPrefix + std::to_string(fatal.expectedSignal) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, FatalSignalTest, ::testing::ValuesIn(kFatalCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruzovired
