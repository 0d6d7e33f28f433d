/*
 * Checks what installing the handlers does to the crash log before any signal arrives: an
 * oversized log is emptied, a smaller one keeps its size, a missing one is created and a missing
 * folder makes the call fail. The handlers go into the test process itself, so the fixture's guard
 * puts the earlier actions back after each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>

#include "common/TempDir.h"
#include "common/TextFiles.h"
#include "crash_signal/SignalActionsGuard.h"
#include "diagnostics/CrashBreadcrumb.h"

namespace ruzovired {
namespace {

struct SizeCase {
    const char* name;
    std::uintmax_t sizeBefore;
    std::uintmax_t sizeAfter;
};

void PrintTo(const SizeCase& value, std::ostream* out) {
    *out << value.name;
}

class InstallSignalHandlersTest : public ::testing::TestWithParam<SizeCase> {
  protected:
    bool install(const std::filesystem::path& crashLog) {
        return CrashBreadcrumb::installSignalHandlers(crashLog, "1.0+1", "Linux",
                                                      std::chrono::system_clock::now());
    }

    testing::SignalActionsGuard guard;
    ruzovired::testing::TempDir folder;
};

TEST_P(InstallSignalHandlersTest, emptiesOnlyACrashLogLargerThan256KiB) {
    const SizeCase& size = GetParam();
    const auto crashLog = folder / "crash.log";
    testing::writeText(crashLog, std::string(size.sizeBefore, 'x'));

    EXPECT_TRUE(install(crashLog));

    EXPECT_EQ(std::filesystem::file_size(crashLog), size.sizeAfter);
}

// The limit is 256 * 1024 = 262,144 bytes: a log of exactly that size stays, while 262,145 bytes
// leave 0, so the comparison is strictly greater.
INSTANTIATE_TEST_SUITE_P(Cases, InstallSignalHandlersTest,
                         ::testing::Values(SizeCase{"empty", 0, 0}, SizeCase{"small", 100, 100},
                                           SizeCase{"exactlyTheLimit", 262'144, 262'144},
                                           SizeCase{"oneByteOver", 262'145, 0},
                                           SizeCase{"farOver", 1'000'000, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstallSignalHandlersTest, createsAMissingCrashLogAndFailsWhenItsFolderIsMissing) {
    EXPECT_TRUE(install(folder / "crash.log"));
    EXPECT_TRUE(std::filesystem::exists(folder / "crash.log"));

    // The missing parent folder is not created on the way.
    EXPECT_FALSE(install(folder / "missing" / "crash.log"));
}

}  // namespace
}  // namespace ruzovired
