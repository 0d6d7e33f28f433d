/*
 * Checks how the recordings folder is settled from an optional saved choice and a default root,
 * together with the parts that decision rests on. The resolve tests take their folder checks from
 * a scripted probe and compare the whole resulting value, and a later test goes through current(),
 * which reads the choice from user defaults. The mountinfo tests parse and search plain text; the
 * live probe tests then feed such text from a temporary file while asking about real temporary
 * folders. The last tests create folders on disk and look at their permission bits.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "common/TempDir.h"
#include "common/TextFiles.h"
#include "settings/doubles/InMemoryUserDefaults.h"
#include "storage/LiveRecordingsFolderProbe.h"
#include "storage/MountInfo.h"
#include "storage/RecordingsFolder.h"
#include "storage/RecordingsFolderProbe.h"
#include "storage/StoreDirectoryProtection.h"
#include "storage/doubles/ScriptedRecordingsFolderProbe.h"
#include "support/FileError.h"

namespace ruzovired {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Folder = ScriptedRecordingsFolderProbe::Folder;
using Unavailable = RecordingsFolder::Unavailable;
using testing::writeText;

// Both paths are only names to the scripted tests: what kChosen looks like is declared with
// setFolder, not created on disk.
const std::filesystem::path kDefaultRoot = "/home/u/.local/share/ai.brenvale.ruzovired/recordings";
const std::filesystem::path kChosen = "/media/disk/Recordings";

// GoogleTest builds a new fixture for each test, so the script starts with no folders, no
// bookmarks and an empty call log.
class RecordingsFolderResolveTest : public ::testing::Test {
  protected:
    RecordingsFolder resolve(std::optional<RecordingsFolderChoice> choice) {
        return RecordingsFolder::resolve(choice, kDefaultRoot, script.probe());
    }
    ScriptedRecordingsFolderProbe script;
};

// The empty call log matters as much as the value: with no choice, not even the default root is
// probed.
TEST_F(RecordingsFolderResolveTest, NoChoiceIsTheDefaultWithoutAnyCheck) {
    const auto folder = resolve(std::nullopt);
    EXPECT_EQ(folder, RecordingsFolder(RecordingsFolder::Default{kDefaultRoot}));
    EXPECT_EQ(folder.audioRoot(), kDefaultRoot);
    EXPECT_EQ(folder.unavailable(), std::nullopt);
    EXPECT_THAT(script.calls(), IsEmpty());
}

// A trailing slash, "x/.." and "/./" all name the same folder but compare unequal as
// std::filesystem paths, so the match has to be made on a normalised form. The result carries the
// default root as passed in, not the spelling that was chosen.
TEST_F(RecordingsFolderResolveTest, ChoiceNamingTheDefaultRootIsTheDefaultUnchecked) {
    // Undeclared in the script, so any check would refuse it as missing.
    for (const auto* spelling : {"/home/u/.local/share/ai.brenvale.ruzovired/recordings/",
                                 "/home/u/.local/share/ai.brenvale.ruzovired/recordings/x/..",
                                 "/home/u/.local/share/./ai.brenvale.ruzovired/recordings"}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(resolve(RecordingsFolderChoice{spelling, {}}),
                  RecordingsFolder(RecordingsFolder::Default{kDefaultRoot}));
    }
    // The script is shared by the three rounds of the loop, so this one check covers every
    // spelling.
    EXPECT_THAT(script.calls(), IsEmpty());
}

struct RefusalCase {
    // Becomes the suffix of the generated test name, so it must be unique and hold only letters,
    // digits or underscores.
    const char* name;
    // A plain Folder{} passes all checks; a case overrides just the answers that should fail.
    Folder answers;
    std::optional<Unavailable> reason;  // none: chosen
};

class RecordingsFolderChecksTest : public RecordingsFolderResolveTest,
                                   public ::testing::WithParamInterface<RefusalCase> {};

// A refused choice yields a Fallback that remembers the refused path and the reason, while audio
// goes to the default root. A usable choice is its own audio root and has no reason.
TEST_P(RecordingsFolderChecksTest, FirstFailingCheckDecides) {
    script.setFolder(kChosen, GetParam().answers);
    const auto folder = resolve(RecordingsFolderChoice{kChosen.string(), {}});
    if (GetParam().reason) {
        EXPECT_EQ(folder,
                  RecordingsFolder(RecordingsFolder::Fallback{kDefaultRoot, kChosen, *GetParam().reason}));
        EXPECT_EQ(folder.audioRoot(), kDefaultRoot);
    } else {
        EXPECT_EQ(folder, RecordingsFolder(RecordingsFolder::Chosen{kChosen}));
        EXPECT_EQ(folder.audioRoot(), kChosen);
    }
    EXPECT_EQ(folder.unavailable(), GetParam().reason);
}

// Cases with two failing answers fix the precedence. A path that is no directory and not local is
// reported as missing, a read-only network volume as networkVolume, and an unwritable folder on a
// read-only volume as readOnlyVolume. The order is therefore directory, network, read-only,
// writable.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordingsFolderChecksTest,
    ::testing::Values(RefusalCase{"usable", Folder{}, std::nullopt},
                      RefusalCase{"notADirectory", Folder{.isDirectory = false, .isLocalVolume = false},
                                  Unavailable::missing},
                      RefusalCase{"readOnlyNetwork", Folder{.isReadOnlyVolume = true, .isLocalVolume = false},
                                  Unavailable::networkVolume},
                      RefusalCase{"readOnlyLocal", Folder{.isWritable = false, .isReadOnlyVolume = true},
                                  Unavailable::readOnlyVolume},
                      RefusalCase{"notWritable", Folder{.isWritable = false}, Unavailable::notWritable}),
    [](const auto& info) { return std::string(info.param.name); });

// The second check fails here, so the log must end there: the read-only and writable questions are
// not asked.
TEST_F(RecordingsFolderResolveTest, ChecksRunInOrderAndStopAtTheFirstHit) {
    script.setFolder(kChosen, Folder{.isLocalVolume = false});
    resolve(RecordingsFolderChoice{kChosen.string(), {}});
    EXPECT_THAT(script.calls(),
                ElementsAre("isDirectory " + kChosen.string(), "isLocalVolume " + kChosen.string()));
}

// The bookmark is declared to resolve to nothing, so the path saved beside it is what gets checked
// and chosen.
TEST_F(RecordingsFolderResolveTest, BookmarkThatResolvesToNothingGivesWayToThePath) {
    const std::vector<std::uint8_t> bookmark{1, 2, 3};
    script.setBookmark(bookmark, std::nullopt);
    script.setFolder(kChosen, Folder{});
    EXPECT_EQ(resolve(RecordingsFolderChoice{kChosen.string(), bookmark}),
              RecordingsFolder(RecordingsFolder::Chosen{kChosen}));
}

// The reason takes part in equality, and so does the kind: a Default with the same root is still
// different from a Fallback.
TEST(RecordingsFolderValueTest, FallbacksAreEqualByEveryField) {
    const RecordingsFolder a(RecordingsFolder::Fallback{kDefaultRoot, kChosen, Unavailable::missing});
    EXPECT_EQ(a, RecordingsFolder(RecordingsFolder::Fallback{kDefaultRoot, kChosen, Unavailable::missing}));
    EXPECT_NE(a,
              RecordingsFolder(RecordingsFolder::Fallback{kDefaultRoot, kChosen, Unavailable::notWritable}));
    EXPECT_NE(a, RecordingsFolder(RecordingsFolder::Default{kDefaultRoot}));
}

TEST(RecordingsFolderChoiceTest, ChoiceFromAFolderCarriesNoBookmark) {
    EXPECT_EQ(RecordingsFolderChoice::fromURL(kChosen),
              (RecordingsFolderChoice{kChosen.string(), std::nullopt}));
}

// Points $XDG_DATA_HOME at a folder for the life of the object.
class ScopedDataHome {
  public:
    explicit ScopedDataHome(const std::filesystem::path& folder) {
        if (const char* old = std::getenv("XDG_DATA_HOME")) {
            // Copied into a string at once, because the pointer from getenv may no longer be valid
            // after the setenv below.
            old_ = old;
        }
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    // A variable that was unset before is unset again, not left as an empty string.
    ~ScopedDataHome() {
        if (old_) {
            ::setenv("XDG_DATA_HOME", old_->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }
    // A copy would restore the variable a second time, when the first of the two objects ends.
    ScopedDataHome(const ScopedDataHome&) = delete;
    ScopedDataHome& operator=(const ScopedDataHome&) = delete;

  private:
    // Empty when the variable was not set at construction.
    std::optional<std::string> old_;
};

// The scoped variable must be set before current() works out the default root. Being declared
// after the temporary folder, it is also destroyed first, so the variable does not outlive the
// folder it points to.
TEST(RecordingsFolderCurrentTest, ResolvesTheSavedChoiceAgainstTheStoreDefaultRoot) {
    testing::TempDir data;
    ScopedDataHome home(data.path());
    InMemoryUserDefaults defaults;
    ScriptedRecordingsFolderProbe script;
    const auto defaultRoot = data.path() / "ai.brenvale.ruzovired" / "recordings";
    EXPECT_EQ(RecordingsFolder::current(defaults, script.probe()),
              RecordingsFolder(RecordingsFolder::Default{defaultRoot}));

    // The choice is saved as a plain path string under this key, and the second call picks it up
    // without any other step.
    defaults.setString("ai.brenvale.ruzovired.recordingsFolder", kChosen.string());
    script.setFolder(kChosen, Folder{.isWritable = false});
    EXPECT_EQ(RecordingsFolder::current(defaults, script.probe()),
              RecordingsFolder(RecordingsFolder::Fallback{defaultRoot, kChosen, Unavailable::notWritable}));
}

// ---- mountinfo ----

TEST(MountInfoTest, ReadsMountPointsAndTypesWithEscapes) {
    // The lines carry one, two and no optional fields before the lone dash, so the type must be
    // found from the dash and not by a fixed column. The octal escape \040 is a space, the line
    // without the expected fields is dropped, and the last line counts although it has no newline.
    const auto mounts = parseMountInfo(
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 0:41 / /mnt/my\\040share rw,relatime shared:20 master:3 - cifs //srv/s rw\n"
        "garbage line\n"
        "41 22 0:42 / /home/u/remote rw - fuse.sshfs u@h: rw");
    EXPECT_THAT(mounts, ElementsAre(MountEntry{"/", "ext4"}, MountEntry{"/mnt/my share", "cifs"},
                                    MountEntry{"/home/u/remote", "fuse.sshfs"}));
}

// Matching goes by whole path components: /mnt/diskette begins with the characters of /mnt/disk
// but lies under /mnt. Of two mounts at the same point the later one wins, since it covers the
// earlier.
TEST(MountInfoTest, LongestMatchingMountPointHoldsThePath) {
    const std::vector<MountEntry> mounts{
        {"/", "ext4"}, {"/mnt", "nfs4"}, {"/mnt/disk", "xfs"}, {"/mnt", "tmpfs"}};
    EXPECT_EQ(mountHolding(mounts, "/mnt/disk/a")->fileSystemType, "xfs");
    EXPECT_EQ(mountHolding(mounts, "/mnt/diskette")->fileSystemType, "tmpfs");  // the later mount over /mnt
    EXPECT_EQ(mountHolding(mounts, "/home")->fileSystemType, "ext4");
    EXPECT_EQ(mountHolding({}, "/home"), std::nullopt);
}

// A "fuse." prefix alone does not decide: fuse.sshfs counts as network, fuse.portal does not.
TEST(MountInfoTest, NetworkFileSystemTypes) {
    for (const auto* type : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "ceph", "glusterfs", "afs",
                             "fuse.sshfs", "fuse.rclone", "fuse.gvfsd-fuse"}) {
        EXPECT_TRUE(isNetworkFileSystemType(type)) << type;
    }
    for (const auto* type : {"ext4", "xfs", "btrfs", "tmpfs", "vfat", "overlay", "fuse.portal"}) {
        EXPECT_FALSE(isNetworkFileSystemType(type)) << type;
    }
}

// ---- the live probe ----

class LiveProbeTest : public ::testing::Test {
  protected:
    // The single mount at / holds every absolute path, so its type alone decides what the probe
    // says about the temporary folder.
    void writeMountInfo(const std::string& rootType) {
        writeText(mountInfo, "22 1 8:1 / / rw,relatime shared:1 - " + rootType + " /dev/sda1 rw\n");
    }
    testing::TempDir dir;
    // Built from dir, so it must stay declared after it.
    std::filesystem::path mountInfo = dir / "mountinfo";
};

TEST_F(LiveProbeTest, LocalByTheTypeOfTheHoldingMount) {
    for (const auto& [type, local] : std::vector<std::pair<std::string, bool>>{
             {"nfs4", false}, {"cifs", false}, {"fuse.sshfs", false}, {"ext4", true}}) {
        // The file is rewritten before a new probe is made in each round, so no answer can come
        // from an earlier type.
        writeMountInfo(type);
        EXPECT_EQ(liveRecordingsFolderProbe(mountInfo).isLocalVolume(dir.path()), local) << type;
    }
}

// Without a mountinfo file a folder counts as local, and a path whose volume cannot be queried
// does not count as read-only. Neither gap may refuse a folder that can in fact be written to, as
// the real one below shows.
TEST_F(LiveProbeTest, UnreadableVolumeFlagsLeaveTheWritableTestToDecide) {
    const auto probe = liveRecordingsFolderProbe(dir / "no-mountinfo");
    EXPECT_TRUE(probe.isLocalVolume(dir.path()));
    EXPECT_FALSE(probe.isReadOnlyVolume(dir / "absent"));
    const auto folder = dir / "chosen";
    std::filesystem::create_directory(folder);
    EXPECT_EQ(RecordingsFolder::resolve(RecordingsFolderChoice{folder.string(), {}}, dir / "default", probe),
              RecordingsFolder(RecordingsFolder::Chosen{folder}));
}

// A local type is written first so that only the directory check can refuse these paths.
TEST_F(LiveProbeTest, RegularFileOrNothingIsMissing) {
    writeMountInfo("ext4");
    writeText(dir / "file", "x");
    const auto probe = liveRecordingsFolderProbe(mountInfo);
    for (const auto& path : {dir / "file", dir / "absent"}) {
        EXPECT_EQ(RecordingsFolder::resolve(RecordingsFolderChoice{path.string(), {}}, dir / "default", probe)
                      .unavailable(),
                  Unavailable::missing);
    }
}

TEST_F(LiveProbeTest, BookmarksResolveToNothing) {
    EXPECT_EQ(RecordingsFolderProbe::live().resolveBookmark({1, 2, 3}), std::nullopt);
}

// ---- protection ----

TEST(StoreDirectoryProtectionTest, CreatesMissingFoldersPrivately) {
    // Neither "a" nor "b" exists beforehand, so the call has to create the parent as well.
    testing::TempDir dir;
    const auto folder = dir / "a" / "b";
    StoreDirectoryProtection::protectRecordingStore(folder);
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask drops the file type bits and keeps the permissions: 0700 leaves access to the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    StoreDirectoryProtection::protectRecordingStore(folder);  // an existing folder is fine
}

// A regular file at the path cannot become the store folder, so the call reports a FileError
// instead of returning normally.
TEST(StoreDirectoryProtectionTest, FileInTheWayThrows) {
    testing::TempDir dir;
    writeText(dir / "file", "x");
    EXPECT_THROW(StoreDirectoryProtection::protectRecordingStore(dir / "file"), FileError);
}

}  // namespace
}  // namespace ruzovired
