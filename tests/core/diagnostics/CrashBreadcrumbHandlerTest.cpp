/*
 * The parent and the child run the same test body: the child sees its folder through childFolder()
 * and takes the branch that dies, while the parent waits for it and then checks the exit status
 * and the files. kHandlerCases supplies how the handler is installed, how the process dies and
 * whether a line is expected. The two processes share only the temporary folder. In the child,
 * previousHandler must be set before the handler under test is installed, since that handler
 * chains to the one it finds in place.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/TempDir.h"
#include "common/TextFiles.h"
#include "crash_signal/TestChildProcess.h"
#include "diagnostics/CrashBreadcrumb.h"
#include "diagnostics/RotatingFileLog.h"

// An uncaught exception in a real process: the child installs the handler over a previous one that
// leaves a marker and exits with 42, then lets an exception escape; the parent reads what was left.

namespace ruzovired {
namespace {

using ::testing::HasSubstr;
using testing::linesOf;
using ::testing::Not;
using testing::readText;
using ::testing::StartsWith;
using testing::TestChildProcess;

constexpr int kPreviousHandlerExit = 42;
constexpr const char* kSecret = "token=s3cr3t /home/alice/notes.txt";

// Filled in by the child alone. A terminate handler takes no arguments, so previousHandler has to
// find its folder here.
std::filesystem::path g_childFolder;

// A terminate handler must not return. _exit skips static destructors and atexit handlers, so
// nothing can change the status on the way out.
[[noreturn]] void previousHandler() {
    testing::writeText(g_childFolder / "previous-handler-ran", "ran\n");
    ::_exit(kPreviousHandlerExit);
}

[[gnu::noinline]] void throwRuntimeError() {
    throw std::runtime_error(kSecret);
}
// noexcept makes the runtime call std::terminate when the exception tries to leave, before the
// test framework around the test body could catch it.
void letAnExceptionEscape() noexcept {
    throwRuntimeError();
}
// An exception that leaves a thread's function calls std::terminate on that thread, so the join is
// not expected to return.
void letAnExceptionEscapeAThread() {
    std::thread(throwRuntimeError).join();
}

std::shared_ptr<RotatingFileLog> logIn(const std::filesystem::path& folder) {
    return std::make_shared<RotatingFileLog>(folder);
}

struct HandlerCase {
    const char* name;
    void (*install)(const std::filesystem::path& folder);
    void (*die)();
    // False when no log was given: the parent then expects the marker and the exit status, but no
    // line.
    bool writesLine;
};

void PrintTo(const HandlerCase& value, std::ostream* out) {
    *out << value.name;
}

const HandlerCase kHandlerCases[] = {
    {"installedOnce",
     [](const auto& folder) {
         CrashBreadcrumb::installObjCHandler(logIn(folder), "0.4.2+4002", "Linux 6.1");
     },
     letAnExceptionEscape, true},
    {"secondInstallationReplacesLogBuildAndOsOnly",
     [](const auto& folder) {
         // The second call must not take the handler already in place for the previous one, or the
         // chain would lead back to itself instead of to previousHandler.
         CrashBreadcrumb::installObjCHandler(logIn(folder / "first"), "first", "first");
         CrashBreadcrumb::installObjCHandler(logIn(folder), "0.4.2+4002", "Linux 6.1");
     },
     letAnExceptionEscape, true},
    {"thrownOnAnotherThread",
     [](const auto& folder) {
         CrashBreadcrumb::installObjCHandler(logIn(folder), "0.4.2+4002", "Linux 6.1");
     },
     letAnExceptionEscapeAThread, true},
    {"withoutLogOnlyChains",
     [](const auto&) { CrashBreadcrumb::installObjCHandler(nullptr, "0.4.2+4002", "Linux 6.1"); },
     letAnExceptionEscape, false},
};

std::vector<std::string> tokensOf(const std::string& line) {
    std::istringstream stream(line);
    std::vector<std::string> tokens;
    for (std::string token; stream >> token;) {
        tokens.push_back(token);
    }
    return tokens;
}

class CrashBreadcrumbHandlerTest : public ::testing::TestWithParam<HandlerCase> {};

TEST_P(CrashBreadcrumbHandlerTest, writesOneBreadcrumbThenRunsThePreviousHandler) {
    const HandlerCase& handler = GetParam();
    if (const auto folder = TestChildProcess::childFolder()) {
        g_childFolder = *folder;
        std::set_terminate(previousHandler);
        handler.install(*folder);
        // Not expected to return. The status 1 after it differs from 42, so a child that survives
        // fails in the parent.
        handler.die();
        ::_exit(1);
    }

    ruzovired::testing::TempDir folder;
    TestChildProcess child(folder.path());
    EXPECT_EQ(child.waitForEnd(), "exited with " + std::to_string(kPreviousHandlerExit));
    EXPECT_TRUE(std::filesystem::exists(folder / "previous-handler-ran"));
    // Only one case has a "first" log. In the others the file does not exist, and readText has to
    // give no lines for it.
    EXPECT_THAT(linesOf(readText(folder / "first" / "ruzovired.log")), ::testing::IsEmpty());

    const auto lines = linesOf(readText(folder / "ruzovired.log"));
    if (!handler.writesLine) {
        EXPECT_THAT(lines, ::testing::IsEmpty());
        return;
    }
    ASSERT_EQ(lines.size(), 1U);
    const std::string& line = lines[0];
    EXPECT_THAT(line, StartsWith("[ruzovired.crash] source=objc at="));
    EXPECT_THAT(line, HasSubstr(" build=0.4.2+4002 os=Linux_6.1 name=std::runtime_error frames="));
    // The secret is the exception's what() text, so these checks fail if the message gets into the
    // line.
    EXPECT_THAT(line, Not(HasSubstr("s3cr3t")));
    EXPECT_THAT(line, Not(HasSubstr("notes.txt")));
    for (const auto& token : tokensOf(line)) {
        EXPECT_THAT(token, Not(StartsWith("/")));
        EXPECT_THAT(token, Not(HasSubstr("/home/")));
    }
    const std::string frames = line.substr(line.find("frames=") + 7);
    ASSERT_FALSE(frames.empty());
    // A frame is a module without spaces or slashes, a space, an optional symbol ending in "+",
    // and a hexadecimal number: "app main+0x1f" and "app 0x1f" both match.
    const std::regex frame(R"(^[^ /]+ (.+\+)?0x[0-9a-f]+$)");
    std::size_t start = 0;
    // Adding 3 steps over " | ". For the last frame end is npos, so substr takes the rest and the
    // loop stops before the wrapped start is used.
    for (std::size_t end = 0; end != std::string::npos; start = end + 3) {
        end = frames.find(" | ", start);
        const std::string text = frames.substr(start, end == std::string::npos ? end : end - start);
        EXPECT_TRUE(std::regex_match(text, frame)) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CrashBreadcrumbHandlerTest, ::testing::ValuesIn(kHandlerCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruzovired
