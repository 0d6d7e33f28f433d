#include "updates/UpdateInstaller.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "UpdateTestArchive.h"
#include "UpdateTestInstall.h"
#include "UpdateTestKey.h"
#include "common/TempDir.h"
#include "servers/LoopbackServer.h"
#include "updates/UpdateDownloader.h"
#include "updates/UpdateInstallError.h"

namespace ruzovired {
namespace {

using testing::LoopbackAnswer;
using testing::LoopbackServer;
using testing::TempDir;
using testing::UpdateTestEntry;
using testing::UpdateTestKey;
using EntryKind = UpdateTestEntry::Kind;
using EntryProblem = UpdateInstallError::EntryProblem;

std::string installedText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class UpdateInstallerTest : public ::testing::Test {
  protected:
    // Serves the archive signed by the test key (or other bytes in its place) and downloads it as
    // the updater would, as build 4100.
    UpdateArchiveFile download(const std::string& archive, std::optional<std::string> served = std::nullopt) {
        server.respond("GET", "/builds/4100.tar.gz", [body = served.value_or(archive)](const auto&) {
            LoopbackAnswer answer;
            answer.body = body;
            return answer;
        });
        return downloader.download(UpdateCandidate{
            "4100", "0.5.0",
            UpdateArchive{UpdateFeed::runningMachine(), *Url::parse(server.baseURL() + "/builds/4100.tar.gz"),
                          archive.size(), *UpdatePublicKey::decodeSignature(key.signBase64(archive))}});
    }
    void install(const std::vector<UpdateTestEntry>& entries) {
        installer().install(download(testing::makeUpdateTestArchive(entries)), "4100");
    }
    UpdateInstaller installer() const { return UpdateInstaller(folderInstall(), "ai.brenvale.ruzovired"); }
    FolderInstall folderInstall() const { return std::get<FolderInstall>(FolderInstall::detect(executable)); }
    std::string currentTarget() const { return std::filesystem::read_symlink(root / "current").string(); }

    LoopbackServer server;
    UpdateTestKey key;
    TempDir temp;
    std::filesystem::path root = temp.path() / "orvik";
    std::filesystem::path executable = testing::layOutUpdateTestInstall(root, "4002");
    UpdateDownloader downloader{temp.path() / "cache", key.publicKey()};
};

TEST_F(UpdateInstallerTest, InstallingANewerBuildLaysItOutSwitchesCurrentAndRelaunchesIt) {
    auto entries = testing::updateTestBuild("4100");
    entries.insert(entries.begin(), UpdateTestEntry{"./", EntryKind::folder, "", 0755});
    entries.push_back({"share/orvik-ruzovired/notes.txt", EntryKind::file, "new notes", 0644});
    entries.push_back({"bin/Info.plist", EntryKind::symlink, "../share/orvik-ruzovired/Info.plist"});
    const FolderInstall running = folderInstall();
    install(entries);

    EXPECT_EQ(currentTarget(), "builds/4100");
    EXPECT_EQ(testing::updateTestFolderNames(root), (std::vector<std::string>{"builds", "current"}));
    EXPECT_EQ(testing::updateTestFolderNames(root / "builds"), (std::vector<std::string>{"4002", "4100"}));
    EXPECT_EQ(testing::updateTestFolderNames(root / "builds" / "4100"),
              (std::vector<std::string>{"bin", "share"}));
    EXPECT_EQ(installedText(root / "builds" / "4100" / "share" / "orvik-ruzovired" / "notes.txt"),
              "new notes");
    EXPECT_EQ(installedText(root / "builds" / "4100" / "bin" / "OrvikRuzovired"), entries[2].content);
    EXPECT_EQ(std::filesystem::read_symlink(root / "builds" / "4100" / "bin" / "Info.plist"),
              "../share/orvik-ruzovired/Info.plist");
    EXPECT_TRUE(testing::updateTestFolderNames(temp.path() / "cache").empty());

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            running.relaunch({"--updated"});
        } catch (...) {
        }
        _exit(97);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(installedText(root / "relaunched"), "relaunched 4100 --updated\n");
}

TEST_F(UpdateInstallerTest, SetIdBitsAndOwnersAreNotRestored) {
    auto entries = testing::updateTestBuild("4100");
    entries[1].mode = 06755;
    install(entries);
    struct stat status {};
    ASSERT_EQ(stat((root / "builds" / "4100" / "bin" / "OrvikRuzovired").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & (S_ISUID | S_ISGID), 0u);
    EXPECT_NE(status.st_mode & S_IXUSR, 0u);
    EXPECT_EQ(status.st_uid, geteuid());
}

TEST_F(UpdateInstallerTest, AnEntryThatCouldLeaveTheStagingFolderFailsTheInstallWithNothingChanged) {
    const std::string escaped = (temp.path() / "escaped").string();
    struct HostileEntry {
        std::string name;
        std::vector<UpdateTestEntry> added;
        std::optional<EntryProblem> problem;  // none: the unpacking itself refuses it
    };
    const std::vector<HostileEntry> hostileEntries = {
        {"a path climbing out", {{"../../escaped", EntryKind::file, "x"}}, EntryProblem::climbsOut},
        {"a path climbing out midway",
         {{"bin/../../../escaped", EntryKind::file, "x"}},
         EntryProblem::climbsOut},
        {"an absolute path", {{escaped, EntryKind::file, "x"}}, EntryProblem::absolutePath},
        {"a hard link", {{"bin/copy", EntryKind::hardLink, "bin/OrvikRuzovired"}}, EntryProblem::hardLink},
        {"a device", {{"null", EntryKind::characterDevice, ""}}, EntryProblem::notFileFolderOrLink},
        {"a named pipe", {{"pipe", EntryKind::fifo, ""}}, EntryProblem::notFileFolderOrLink},
        {"a link to an absolute place",
         {{"bin/out", EntryKind::symlink, temp.path().string()}},
         EntryProblem::linkLeadsOut},
        {"a link climbing out",
         {{"bin/out", EntryKind::symlink, "../../../escaped"}},
         EntryProblem::linkLeadsOut},
        {"a link climbing after a link",
         // bin/top leads to the staging folder itself, so a ".." after it would leave it.
         {{"bin/top", EntryKind::symlink, ".."}, {"bin/out", EntryKind::symlink, "top/../escaped"}},
         EntryProblem::linkLeadsOut},
        {"a file written through a link",
         {{"lib", EntryKind::symlink, "bin"}, {"lib/extra", EntryKind::file, "x"}},
         std::nullopt},
    };
    for (const auto& hostile : hostileEntries) {
        SCOPED_TRACE(hostile.name);
        auto entries = testing::updateTestBuild("4100");
        entries.insert(entries.end(), hostile.added.begin(), hostile.added.end());
        try {
            install(entries);
            ADD_FAILURE() << "installed";
        } catch (const UpdateInstallError& error) {
            if (hostile.problem) {
                ASSERT_TRUE(std::holds_alternative<UpdateInstallError::RefusedEntry>(error.which()))
                    << error.what();
                EXPECT_EQ(std::get<UpdateInstallError::RefusedEntry>(error.which()).problem,
                          *hostile.problem);
            } else {
                EXPECT_TRUE(std::holds_alternative<UpdateInstallError::Unreadable>(error.which()))
                    << error.what();
            }
        }
        EXPECT_EQ(currentTarget(), "builds/4002");
        EXPECT_EQ(testing::updateTestFolderNames(root / "builds"), std::vector<std::string>{"4002"});
        EXPECT_EQ(testing::updateTestFolderNames(root), (std::vector<std::string>{"builds", "current"}));
        EXPECT_EQ(testing::updateTestFolderNames(temp.path()), (std::vector<std::string>{"cache", "orvik"}));
        EXPECT_FALSE(std::filesystem::exists(root / "builds" / "4002" / "bin" / "extra"));
    }
}

TEST_F(UpdateInstallerTest, AnArchiveHoldingAnotherBuildOrApplicationIsNotInstalled) {
    struct ForeignBuild {
        std::string name;
        std::vector<UpdateTestEntry> entries;
        UpdateInstallError::Case expected;
    };
    auto withoutExecutable = testing::updateTestBuild("4100");
    withoutExecutable.erase(withoutExecutable.begin() + 1);
    const std::vector<ForeignBuild> foreignBuilds = {
        {"an older build", testing::updateTestBuild("4099"), UpdateInstallError::WrongBuild{"4100", "4099"}},
        {"another application", testing::updateTestBuild("4100", "com.example.other"),
         UpdateInstallError::WrongBundle{"ai.brenvale.ruzovired", "com.example.other"}},
        {"no Info.plist",
         {{"bin", EntryKind::folder, "", 0755}},
         UpdateInstallError::Incomplete{"Info.plist"}},
        {"no executable", withoutExecutable, UpdateInstallError::Incomplete{"bin/OrvikRuzovired"}},
    };
    for (const auto& foreign : foreignBuilds) {
        SCOPED_TRACE(foreign.name);
        try {
            install(foreign.entries);
            ADD_FAILURE() << "installed";
        } catch (const UpdateInstallError& error) {
            EXPECT_EQ(error.which(), foreign.expected) << error.what();
        }
        EXPECT_EQ(currentTarget(), "builds/4002");
        EXPECT_EQ(testing::updateTestFolderNames(root / "builds"), std::vector<std::string>{"4002"});
    }
}

TEST_F(UpdateInstallerTest, AnArchiveChangedAfterSigningNeverReachesTheInstallation) {
    const std::string archive = testing::makeUpdateTestArchive(testing::updateTestBuild("4100"));
    std::string changed = archive;
    changed.back() = static_cast<char>(changed.back() ^ 0x40);
    EXPECT_THROW(download(archive, changed), UpdateVerificationError);
    EXPECT_TRUE(testing::updateTestFolderNames(temp.path() / "cache").empty());
    EXPECT_EQ(currentTarget(), "builds/4002");
    EXPECT_EQ(testing::updateTestFolderNames(root / "builds"), std::vector<std::string>{"4002"});
}

TEST_F(UpdateInstallerTest, ASignedArchiveThatIsNotATarGzIsNotInstalled) {
    const UpdateArchiveFile file = download("signed, but not an archive");
    try {
        installer().install(file, "4100");
        ADD_FAILURE() << "installed";
    } catch (const UpdateInstallError& error) {
        EXPECT_TRUE(std::holds_alternative<UpdateInstallError::Unreadable>(error.which())) << error.what();
    }
    EXPECT_EQ(currentTarget(), "builds/4002");
    EXPECT_EQ(testing::updateTestFolderNames(root / "builds"), std::vector<std::string>{"4002"});
}

}  // namespace
}  // namespace ruzovired
