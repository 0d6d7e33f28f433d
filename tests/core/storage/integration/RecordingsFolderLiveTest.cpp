// The folder checks, the backup mark and the mover against this machine's real file systems.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../StoreTestKit.h"
#include "storage/LiveRecordingsFolderProbe.h"
#include "storage/RecordingsFolder.h"
#include "storage/RecordingsFolderMover.h"
#include "storage/StoreDirectoryProtection.h"
#include "storage/doubles/MoverFileSystemDouble.h"

extern char** environ;

namespace ruzovired {
namespace {

// Carries the folder's path to the unprivileged child. Its presence also decides which of the two
// tests below does its work: LiveProbeAsUser runs with it, the outer test without it.
constexpr const char* kFolderVariable = "ORVIK_TEST_NOT_WRITABLE_FOLDER";
constexpr uid_t kNobody = 65534;

using testing::readText;
using testing::ScratchDir;
using testing::writeText;

// Gives the exit code, or -1 when the program could not be started or was ended by a signal, so a
// caller expecting 0 notices all three kinds of failure.
int runAndWait(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        // posix_spawnp wants char* but does not change the strings; the pointers stay valid
        // because arguments outlives the call.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The p variant searches PATH, which lets callers pass a bare "setpriv".
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string outputOf(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 256> buffer{};
        while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
            // A line longer than 255 characters arrives in several pieces, which are simply
            // joined.
            output += buffer.data();
        }
        ::pclose(pipe);
    }
    return output;
}

// The default is a path that should not exist, so falling back to it could not be mistaken for the
// folder being accepted.
RecordingsFolder resolveAt(const std::filesystem::path& folder) {
    return RecordingsFolder::resolve(RecordingsFolderChoice{folder.string(), {}}, "/nonexistent/default",
                                     RecordingsFolderProbe::live());
}

// Run by the test below as an unprivileged user; passes over itself otherwise.
TEST(LiveProbeAsUser, FolderOfAnotherUserIsNotWritable) {
    const char* folder = std::getenv(kFolderVariable);
    if (folder == nullptr) {
        GTEST_SKIP() << "runs only inside the unprivileged test";
    }
    // Root is not held back by permission bits, so the expectation below would mean nothing for
    // it.
    ASSERT_NE(::geteuid(), 0u);
    EXPECT_EQ(resolveAt(folder).unavailable(), RecordingsFolder::Unavailable::notWritable);
}

TEST(LiveProbe, FolderTheUserCannotWriteIsNotWritable) {
    if (std::getenv(kFolderVariable) != nullptr) {
        GTEST_SKIP();
    }
    auto scratch = ScratchDir::below(std::filesystem::current_path());
    const auto folder = scratch.path() / "locked";
    std::filesystem::create_directory(folder);
    // For an ordinary user mode 0555 on an own folder is enough to refuse writing, and 0755 is put
    // back so the folder can be cleaned up. Root would get past the mode, so the rest of the test
    // hands the check to a child running as another user.
    if (::geteuid() != 0) {
        ::chmod(folder.c_str(), 0555);
        EXPECT_EQ(resolveAt(folder).unavailable(), RecordingsFolder::Unavailable::notWritable);
        ::chmod(folder.c_str(), 0755);
        return;
    }
    ::chmod(scratch.path().c_str(), 0755);
    ::chmod(folder.c_str(), 0755);
    // The real path is needed because setpriv starts the program: by then /proc/self/exe would
    // lead to setpriv itself. readlink adds no terminating zero, so length marks the end.
    std::array<char, 4096> self{};
    const auto length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    ASSERT_GT(length, 0);
    ::setenv(kFolderVariable, folder.c_str(), 1);
    // Group rights are dropped along with the user, since root's groups could still grant access.
    // Mode 0755 on both folders lets the child reach the folder but not write to it. The variable
    // is set beforehand because runAndWait passes on the current environment.
    const int status =
        runAndWait({"setpriv", "--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody),
                    "--clear-groups", "--", std::string(self.data(), static_cast<std::size_t>(length)),
                    "--gtest_filter=LiveProbeAsUser.*"});
    ::unsetenv(kFolderVariable);
    // gtest exits with a nonzero code when a test fails, which is how the child's failed
    // expectation reaches this process.
    EXPECT_EQ(status, 0);
}

TEST(LiveProbe, WritableLocalFolderIsChosen) {
    auto scratch = ScratchDir::below(std::filesystem::current_path());
    EXPECT_EQ(resolveAt(scratch.path()), RecordingsFolder(RecordingsFolder::Chosen{scratch.path()}));
}

TEST(StoreDirectoryProtectionLive, MarkIsSetAndReadBack) {
    auto scratch = ScratchDir::below(std::filesystem::current_path());
    // Tries an attribute of its own first, so a file system without user attributes leads to a
    // skip and not to a failure of the code under test.
    if (::setxattr(scratch.path().c_str(), "user.orvik-test", "1", 1, 0) != 0 && errno == ENOTSUP) {
        GTEST_SKIP() << "this file system keeps no user attributes";
    }
    // The folder does not exist yet when it is handed over for protection.
    const auto folder = scratch.path() / "recordings";
    EXPECT_TRUE(StoreDirectoryProtection::protectRecordingStore(folder));
    // --only-values prints the bare value without a line break, so the comparison can be exact.
    EXPECT_EQ(
        outputOf("getfattr --absolute-names --only-values -n user.xdg.robots.backup " + folder.string()),
        "false");
}

TEST(MoverLive, MovesAcrossVolumesFromSharedMemoryToTheBuildTree) {
    if (!std::filesystem::is_directory("/dev/shm")) {
        GTEST_SKIP() << "no /dev/shm";
    }
    auto source = ScratchDir::below("/dev/shm");
    auto destination = ScratchDir::below(std::filesystem::current_path());
    const std::string name = "5A1B0C2D-0000-4000-8000-000000000001";
    std::string audio(300'000, '\0');
    for (std::size_t i = 0; i < audio.size(); ++i) {
        // The pattern repeats only every 251 bytes (0, 31, 62 and so on), which does not divide
        // the usual power-of-two block sizes, so a block copied twice or to the wrong place
        // changes the text.
        audio[i] = static_cast<char>(i * 31 % 251);
    }
    writeText(source.path() / name / "me.aenc", audio);
    writeText(source.path() / name / "sub" / "meta.json", "{}");
    // Stands for the remains of an interrupted move; the mover has to get past it and leave no
    // .moving folder behind.
    writeText(destination.path() / (name + ".moving") / "stale", "x");

    MoverFileSystemDouble fs;
    struct stat a {};
    struct stat b {};
    ::stat(source.path().c_str(), &a);
    ::stat(destination.path().c_str(), &b);
    if (a.st_dev == b.st_dev) {
        fs.setSameVolume(false);  // both on one device here: force the copy
    }
    const auto outcome = RecordingsFolderMover::moveFinishedItems(
        source.path(), destination.path(), [] { return false; }, std::nullopt, {}, fs.fileSystem());

    EXPECT_EQ(outcome, (RecordingsFolderMover::Outcome{RecordingsFolderMover::Outcome::Kind::moved, 1}));
    EXPECT_EQ(readText(destination.path() / name / "me.aenc"), audio);
    EXPECT_EQ(readText(destination.path() / name / "sub" / "meta.json"), "{}");
    EXPECT_FALSE(std::filesystem::exists(source.path() / name));
    EXPECT_FALSE(std::filesystem::exists(destination.path() / (name + ".moving")));
    // The item counts as one copy although it holds two files at different depths.
    EXPECT_EQ(fs.count(MoverFileSystemDouble::Operation::copy), 1);
}

TEST(MoverLive, RenameRefusedAcrossDevicesFallsBackToTheCopy) {
    if (!std::filesystem::is_directory("/dev/shm")) {
        GTEST_SKIP() << "no /dev/shm";
    }
    auto source = ScratchDir::below("/dev/shm");
    auto destination = ScratchDir::below(std::filesystem::current_path());
    struct stat a {};
    struct stat b {};
    ::stat(source.path().c_str(), &a);
    ::stat(destination.path().c_str(), &b);
    // Here a shared device means a skip, not a forced copy: the kernel refuses a rename with EXDEV
    // only between different file systems.
    if (a.st_dev == b.st_dev) {
        GTEST_SKIP() << "/dev/shm and the build tree share a device";
    }
    const std::string name = "5A1B0C2D-0000-4000-8000-000000000002";
    writeText(source.path() / name / "them.aenc", "sealed");
    MoverFileSystemDouble fs;
    fs.setSameVolume(true);  // the rename is tried and the kernel answers EXDEV

    const auto outcome = RecordingsFolderMover::moveFinishedItems(
        source.path(), destination.path(), [] { return false; }, std::nullopt, {}, fs.fileSystem());

    EXPECT_EQ(outcome, (RecordingsFolderMover::Outcome{RecordingsFolderMover::Outcome::Kind::moved, 1}));
    EXPECT_EQ(readText(destination.path() / name / "them.aenc"), "sealed");
    EXPECT_FALSE(std::filesystem::exists(source.path() / name));
    // The single copy shows that the move did not end with the refused rename.
    EXPECT_EQ(fs.count(MoverFileSystemDouble::Operation::copy), 1);
}

}  // namespace
}  // namespace ruzovired
