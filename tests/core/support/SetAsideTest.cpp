/*
 * Tests moving an unreadable file out of the way under a new name beside it. The name gets a
 * suffix, then a number if that is taken, so earlier copies survive. A failed move throws an error
 * with the path and error number.
 */
#include "support/SetAside.h"

#include <gtest/gtest.h>

#include <string>

#include "common/TempDir.h"
#include "common/TextFiles.h"
#include "support/FileError.h"

namespace ruzovired {
namespace {

using testing::readText;
using testing::TempDir;
using testing::writeText;
namespace fs = std::filesystem;

TEST(SetAsideTest, TakesTheFirstFreeNameAndNeverReplacesAnEarlierCopy) {
    TempDir dir;
    auto file = dir / "consent.json";
    const std::string expected[] = {"consent.json.unreadable", "consent.json.unreadable.1",
                                    "consent.json.unreadable.2"};
    // Each round writes different text, so the check afterwards can tell an overwritten copy from
    // a kept one.
    for (int round = 0; round < 3; ++round) {
        writeText(file, "copy " + std::to_string(round));
        EXPECT_EQ(setAsideUnreadable(file), dir / expected[round]);
        EXPECT_FALSE(fs::exists(file));
    }
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(readText(dir / expected[round]), "copy " + std::to_string(round));
    }
}

TEST(SetAsideTest, MovesAFolderStandingInTheFilesPlace) {
    TempDir dir;
    // The inner folder makes this one non-empty, which shows that the whole tree moves along.
    fs::create_directories(dir / "authorizations.json" / "inside");
    EXPECT_EQ(setAsideUnreadable(dir / "authorizations.json"), dir / "authorizations.json.unreadable");
    EXPECT_TRUE(fs::is_directory(dir / "authorizations.json.unreadable" / "inside"));
}

TEST(SetAsideTest, AMissingFileFailsWithItsErrorNumber) {
    TempDir dir;
    try {
        setAsideUnreadable(dir / "absent.json");
        FAIL() << "expected FileError";
    } catch (const FileError& error) {
        EXPECT_EQ(error.errorNumber(), ENOENT);
        EXPECT_EQ(error.path(), dir / "absent.json");
    }
}

}  // namespace
}  // namespace ruzovired
