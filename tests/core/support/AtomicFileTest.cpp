/*
 * Checks that replacing a file is all or nothing: afterwards the target holds either the new
 * contents or the old ones, and no temporary stays beside it. The failures are real ones from the
 * kernel, provoked with a missing folder, a folder in the target's place and a file-size limit,
 * and each must arrive as a FileError naming the call and its errno. Other tests cover the exact
 * file modes under a changed umask, the naming of temporaries and the creation of private folders.
 * Each test works in a temporary folder of its own.
 */
#include "support/AtomicFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "common/TempDir.h"
#include "common/TextFiles.h"
#include "support/FileCallTrace.h"
#include "support/FileError.h"

namespace ruzovired {
namespace {

using testing::modeOf;
using testing::namesIn;
using testing::TempDir;
using testing::writeText;
namespace fs = std::filesystem;

// Runs the body with the process umask set, restoring it afterwards.
template <class Body>
void withUmask(mode_t mask, Body body) {
    // The umask can only be read by setting it, so the old value is kept from this call.
    mode_t previous = ::umask(mask);
    body();
    ::umask(previous);
}

TEST(AtomicFile, WritesAndReplacesWithExactlyTheModeAskedWhateverTheUmask) {
    TempDir dir;
    auto target = dir / "defaults.json";
    // A umask of 077 would cut 0644 down to 0600 if the mode were only passed to open.
    withUmask(077, [&] { writeFileAtomically(target, "{}", 0644); });
    EXPECT_EQ(readFileIfExists(target), "{}");
    EXPECT_EQ(modeOf(target), 0644u);

    // Without a mode the file gets 0600, even though the one it replaces had 0644.
    writeFileAtomically(target, std::string(100'000, 'x'));
    EXPECT_EQ(readFileIfExists(target), std::string(100'000, 'x'));
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"defaults.json"});
}

// Launch recovery finds what a crash left by this name alone: every temporary a write makes must
// carry it, and no other name may.
TEST(AtomicFile, TheTemporaryOfAWriteIsKnownByItsNameAlone) {
    TempDir dir;
    std::vector<std::string> temporaries;
    {
        FileCallTrace trace;
        for (int write = 0; write < 20; ++write) {
            writeFileAtomically(dir / "meta.json", "{}");
        }
        for (const auto& call : trace.calls()) {
            // The created file is the temporary; the target's own name appears only through the
            // rename.
            if (call.kind == FileCall::Kind::createFile) {
                temporaries.push_back(call.path.filename().string());
            }
        }
    }
    // Guards the loop below, which would pass without checking anything if the list were empty.
    ASSERT_EQ(temporaries.size(), 20U);
    for (const auto& name : temporaries) {
        EXPECT_TRUE(isAtomicTemporaryName(name, "meta.json")) << name;
        // "eta.json" is the tail of "meta.json", so a check that only looked for the name
        // somewhere inside would wrongly accept it.
        EXPECT_FALSE(isAtomicTemporaryName(name, "eta.json")) << name;
        EXPECT_FALSE(isAtomicTemporaryName(name, "me.aenc")) << name;
    }
    // Each entry breaks one part of the pattern: no name at all, no random part, no suffix, a
    // wrong suffix, a wrong first character, a wrong separator.
    for (const char* other :
         {"", ".meta.json..tmp", ".meta.json.0123456789abcdef", ".meta.json.0123456789abcdef.tmx",
          "_meta.json.0123456789abcdef.tmp", ".meta.json_0123456789abcdef.tmp"}) {
        EXPECT_FALSE(isAtomicTemporaryName(other, "meta.json")) << other;
    }
    EXPECT_FALSE(isAtomicTemporaryName("..0123456789abcdef.tmp", ""));
}

TEST(AtomicFile, ReadingAMissingFileGivesNothingButOtherFailuresThrow) {
    TempDir dir;
    EXPECT_EQ(readFileIfExists(dir / "absent"), std::nullopt);
    writeFileAtomically(dir / "empty", "");
    EXPECT_EQ(readFileIfExists(dir / "empty"), "");
    try {
        // Linux lets a folder be opened for reading and refuses only the read, hence the operation
        // expected below.
        readFileIfExists(dir.path());
        FAIL() << "reading a folder must fail";
    } catch (const FileError& error) {
        EXPECT_EQ(error.errorNumber(), EISDIR);
        EXPECT_EQ(error.operation(), "read");
        EXPECT_EQ(error.path(), dir.path());
    }
}

TEST(AtomicFile, AFolderThatDoesNotExistFailsWithTheCallAndItsError) {
    TempDir dir;
    try {
        writeFileAtomically(dir / "missing" / "file", "x");
        FAIL() << "expected FileError";
    } catch (const FileError& error) {
        EXPECT_EQ(error.errorNumber(), ENOENT);
        EXPECT_EQ(error.operation(), "open");
        // The path is that of the temporary, whose random name the test cannot know, so only its
        // folder is compared.
        EXPECT_EQ(error.path().parent_path(), dir / "missing");
        EXPECT_NE(std::string(error.what()).find("open " + (dir / "missing").string()), std::string::npos);
        EXPECT_NE(std::string(error.what()).find("No such file or directory"), std::string::npos);
    }
}

// The rename fails after the temporary was written: the temporary must go.
TEST(AtomicFile, AFailedRenameLeavesTheTargetAndNoTemporary) {
    TempDir dir;
    // A file cannot be renamed over a folder, so the failure comes at the last step, after the
    // data is written.
    fs::create_directory(dir / "target");
    writeText(dir / "target" / "inside", "keep");
    try {
        writeFileAtomically(dir / "target", "new");
        FAIL() << "expected FileError";
    } catch (const FileError& error) {
        EXPECT_EQ(error.operation(), "rename");
        EXPECT_EQ(error.errorNumber(), EISDIR);
    }
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"target"});
    EXPECT_EQ(readFileIfExists(dir / "target" / "inside"), "keep");
}

// A write that runs out of room half-way (a file-size limit gives EFBIG) must leave the old file
// whole. The limit is set in a child process so it cannot touch the other tests.
TEST(AtomicFile, AWriteFailingHalfWayLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    auto target = dir / "state.json";
    writeFileAtomically(target, "old contents");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal would kill the child at the limit; ignored, it lets write return
        // EFBIG.
        std::signal(SIGXFSZ, SIG_IGN);
        // Of the 100,000 bytes only the first 4096 fit, so the write fails with part of the data
        // already on disk.
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            writeFileAtomically(target, std::string(100'000, 'n'));
        } catch (const FileError& error) {
            // _exit skips destructors, so the child does not delete the temporary folder that the
            // parent still inspects.
            bool expected = error.errorNumber() == EFBIG && error.operation() == "write";
            ::_exit(expected ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no failure reported, 2: wrong error";
    EXPECT_EQ(readFileIfExists(target), "old contents");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"state.json"});
}

TEST(AtomicFile, CreatesMissingFoldersWithTheModeAndLeavesExistingOnesAlone) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    withUmask(027, [&] { createPrivateDirectories(dir / "a" / "b" / "Logs"); });
    for (const auto& folder : {dir / "a", dir / "a" / "b", dir / "a" / "b" / "Logs"}) {
        EXPECT_EQ(modeOf(folder), 0700u) << folder;
    }
    // 0755 differs from the 0700 of the new folders, so a change to the existing parent would
    // show.
    EXPECT_EQ(modeOf(dir.path()), 0755u);
    createPrivateDirectories(dir / "a" / "b" / "Logs", 0750);  // all there: nothing changes
    EXPECT_EQ(modeOf(dir / "a" / "b" / "Logs"), 0700u);
}

TEST(AtomicFile, AFileInTheWayOfAFolderFails) {
    TempDir dir;
    writeText(dir / "file", "x");
    try {
        createPrivateDirectories(dir / "file" / "sub");
        FAIL() << "expected FileError";
    } catch (const FileError& error) {
        EXPECT_EQ(error.errorNumber(), ENOTDIR);
        EXPECT_EQ(error.operation(), "mkdir");
    }
}

}  // namespace
}  // namespace ruzovired
