#include "support/SetAside.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "common/TempDir.h"
#include "support/FileError.h"

namespace ruzovired {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SetAsideTest, TakesTheFirstFreeNameAndNeverReplacesAnEarlierCopy) {
    TempDir dir;
    auto file = dir / "consent.json";
    const std::string expected[] = {"consent.json.unreadable", "consent.json.unreadable.1",
                                    "consent.json.unreadable.2"};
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
