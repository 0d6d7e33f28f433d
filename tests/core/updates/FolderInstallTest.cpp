/*
 * Exercises which paths FolderInstall::detect accepts as an install that can replace itself, and
 * what removeOtherBuilds deletes from an accepted one. The fixture lays out build 4002 under a
 * temporary root, and the tests hand detect either its executable or a path and layout that break
 * one rule. The answer is a variant, so a refusal comes back as NotReplaceable rather than as an
 * exception. The ownership test needs root and the write permission test needs an ordinary user,
 * so one of the two is skipped in every run.
 */
#include "updates/FolderInstall.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "UpdateTestInstall.h"
#include "common/TempDir.h"

namespace ruzovired {
namespace {

using testing::TempDir;

class FolderInstallTest : public ::testing::Test {
  protected:
    // Members are initialized in this order: root is built from temp, and executable from root, so
    // they can't be reordered.
    TempDir temp;
    std::filesystem::path root = temp.path() / "orvik";
    std::filesystem::path executable = testing::layOutUpdateTestInstall(root, "4002");
};

TEST_F(FolderInstallTest, AnExecutableInsideTheLayoutIsAFolderInstallOfItsBuild) {
    const auto detected = FolderInstall::detect(executable);
    // The streamed message is evaluated only when the assertion fails. With a FolderInstall held,
    // this std::get would throw.
    ASSERT_TRUE(std::holds_alternative<FolderInstall>(detected))
        << std::get<FolderInstall::NotReplaceable>(detected).reason;
    const auto& install = std::get<FolderInstall>(detected);
    EXPECT_EQ(install.root(), root);
    EXPECT_EQ(install.build(), "4002");
    // The relaunch path goes through the current link, not through builds/4002, so it follows
    // whichever build current names at that time.
    EXPECT_EQ(install.relaunchExecutable(), root / "current" / "bin" / "OrvikRuzovired");
}

TEST_F(FolderInstallTest, AnythingOutsideTheLayoutCannotReplaceItself) {
    struct OutsideCase {
        std::string name;
        // Runs inside the loop, after root and executable have been replaced. The lambdas capture
        // this, so they see the layout of their own case.
        std::function<std::filesystem::path()> arrange;
    };
    const std::vector<OutsideCase> outsideCases = {
        {"under /usr", [] { return std::filesystem::path("/usr/lib/orvik/builds/4002/bin/OrvikRuzovired"); }},
        {"a relative path", [] { return std::filesystem::path("builds/4002/bin/OrvikRuzovired"); }},
        {"a build tree",
         [this] {
             // The file exists and has the right name, which leaves the folders around it as the
             // reason for refusal.
             const auto built = temp.path() / "build" / "asan" / "src" / "app" / "OrvikRuzovired";
             std::filesystem::create_directories(built.parent_path());
             std::ofstream(built) << "#!/bin/sh\n";
             return built;
         }},
        {"another program's name", [this] { return executable.parent_path() / "other"; }},
        {"current names another build",
         [this] {
             std::filesystem::remove(root / "current");
             std::filesystem::create_symlink("builds/3999", root / "current");
             return executable;
         }},
        {"current is a folder",
         [this] {
             std::filesystem::remove(root / "current");
             std::filesystem::create_directory(root / "current");
             return executable;
         }},
        {"no current",
         [this] {
             std::filesystem::remove(root / "current");
             return executable;
         }},
        {"a build that is not digits only",
         [this] {
             // The folder and the link are renamed together, so current still names the running
             // build and only the digits rule is broken.
             std::filesystem::rename(root / "builds" / "4002", root / "builds" / "dev");
             std::filesystem::remove(root / "current");
             std::filesystem::create_symlink("builds/dev", root / "current");
             return root / "builds" / "dev" / "bin" / "OrvikRuzovired";
         }},
    };
    for (const auto& outside : outsideCases) {
        SCOPED_TRACE(outside.name);
        // Several cases damage the layout, so each gets a new folder. It is removed at the end of
        // the iteration, and root is set again before its next use.
        const TempDir fresh;
        root = fresh.path() / "orvik";
        executable = testing::layOutUpdateTestInstall(root, "4002");
        EXPECT_TRUE(
            std::holds_alternative<FolderInstall::NotReplaceable>(FolderInstall::detect(outside.arrange())));
    }
}

TEST_F(FolderInstallTest, AnInstallOwnedByAnotherUserCannotReplaceItself) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "handing a folder to another user needs root";
    }
    constexpr uid_t kNobody = 65534;
    for (const auto& folder : {root, root / "builds"}) {
        SCOPED_TRACE(folder.string());
        ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
        const auto detected = FolderInstall::detect(executable);
        ASSERT_TRUE(std::holds_alternative<FolderInstall::NotReplaceable>(detected));
        EXPECT_EQ(std::get<FolderInstall::NotReplaceable>(detected).reason,
                  folder.string() + " belongs to another user");
        // Ownership goes back to root before the next pass. Otherwise the second pass would find
        // root as well as builds owned by another user, and the reason could name the wrong
        // folder.
        ASSERT_EQ(chown(folder.c_str(), 0, 0), 0);
    }
}

TEST_F(FolderInstallTest, AFolderTheUserCannotWriteCannotReplaceItself) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes every folder";
    }
    // Read and execute remain, so builds can still be listed and entered; only the missing write
    // permission can cause the refusal.
    std::filesystem::permissions(root / "builds",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_TRUE(std::holds_alternative<FolderInstall::NotReplaceable>(FolderInstall::detect(executable)));
    // Write permission has to return before the fixture is torn down, because entries can't be
    // removed from a folder without it. The check above is an EXPECT, so a failure there still
    // reaches this line.
    std::filesystem::permissions(root / "builds", std::filesystem::perms::owner_all);
}

TEST_F(FolderInstallTest, AtLaunchEveryBuildButTheRunningAndCurrentOneGoes) {
    const auto install = std::get<FolderInstall>(FolderInstall::detect(executable));
    // Build 3999 is laid out under a separate root and only its build folder is moved over, which
    // leaves current in the tested root naming 4002.
    testing::layOutUpdateTestInstall(temp.path() / "old", "3999");
    std::filesystem::rename(temp.path() / "old" / "builds" / "3999", root / "builds" / "3999");
    std::filesystem::create_directories(root / "builds" / ".staging-4100" / "bin");
    std::ofstream(root / "builds" / "stray") << "x";
    auto removed = install.removeOtherBuilds();
    // Directory order is unspecified, so the names are sorted before comparing: '.' sorts before
    // '3', and '3' before 's'.
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{".staging-4100", "3999", "stray"}));
    EXPECT_EQ(testing::updateTestFolderNames(root / "builds"), std::vector<std::string>{"4002"});
    EXPECT_TRUE(std::filesystem::exists(executable));
}

}  // namespace
}  // namespace ruzovired
