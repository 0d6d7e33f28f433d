/*
 * Exercises RecordingsFolderMover by moving recording folders named by UUID between two real
 * directories in a temporary folder, then checking what is on disk, the returned Outcome and the
 * names and errors reported through callbacks. Tests steer the move through MoverFileSystemDouble,
 * which can claim the folders lie on different volumes, fail a chosen call, stop after a number of
 * calls and count what was called. That setup has to come before the move it should affect. Two
 * exhaustive loops check that a recording survives whole in one of the folders whichever step goes
 * wrong.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/TempDir.h"
#include "common/TextFiles.h"
#include "diagnostics/LogEvent.h"
#include "storage/RecordingItem.h"
#include "storage/RecordingsFolderMover.h"
#include "storage/doubles/MoverFileSystemDouble.h"
#include "support/FileError.h"

namespace ruzovired {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;
using Op = MoverFileSystemDouble::Operation;
using Kind = RecordingsFolderMover::Outcome::Kind;
using Outcome = RecordingsFolderMover::Outcome;
using Contents = std::map<std::string, std::string>;  // relative path -> bytes
using testing::modeOf;
using testing::namesIn;
using testing::readText;
using testing::writeText;

// Takes a single digit: the fixed part ends in eleven zeros and n supplies the twelfth character,
// so 10 would make the last group too long for a UUID. Names sort in the order of n, which the
// ordered expectations rely on.
std::string uuidName(int n) {
    return "00000000-0000-4000-8000-00000000000" + std::to_string(n);
}

// The parse result is dereferenced unchecked, so name has to be a valid UUID.
std::string metaJson(const std::string& name, bool finalized) {
    RecordingItem item{.id = *Uuid::parse(name), .meetingExternalId = "m"};
    item.isFinalized = finalized;
    return item.toJson();
}

// Every regular file under a folder with its content; nothing when the folder is absent.
Contents contentsOf(const std::filesystem::path& folder) {
    Contents contents;
    // The directory iterator would throw on a missing folder, and tests ask about folders that a
    // move may have taken away.
    if (!std::filesystem::exists(folder)) {
        return contents;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            // Keys are relative to the folder, so a recording's map compares equal before and
            // after it changes roots. Empty directories leave no trace in the map.
            contents[entry.path().lexically_relative(folder).string()] = readText(entry.path());
        }
    }
    return contents;
}

class MoverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(from);
        std::filesystem::create_directories(to);
    }

    // A recording with a finalized "meta.json" and two channel files; returns its content.
    Contents makeRecording(const std::filesystem::path& root, const std::string& name,
                           const std::string& audio = "audio") {
        writeText(root / name / "meta.json", metaJson(name, true));
        writeText(root / name / "me.aenc", audio + "-me");
        writeText(root / name / "them.aenc", audio + "-them");
        return contentsOf(root / name);
    }

    // By default no capture is live and there is no name filter. An absent filter differs from an
    // empty set: nullopt takes all recordings, while an empty set takes none.
    Outcome move(
        const std::function<bool()>& isLive = [] { return false; },
        const std::optional<std::set<std::string>>& only = std::nullopt) {
        return RecordingsFolderMover::moveFinishedItems(from, to, isLive, only, callbacks(), fileSystem);
    }
    // The same call with the two roots swapped, limited to the given names, as a rollback needs.
    Outcome moveBack(const std::set<std::string>& only) {
        return RecordingsFolderMover::moveFinishedItems(
            to, from, [] { return false; }, only, callbacks(), fileSystem);
    }
    // The lambdas capture the fixture and append, so results pile up over several moves in one
    // test unless the vectors are cleared in between.
    RecordingsFolderMover::MoveCallbacks callbacks() {
        return {.onMoved = [this](const std::string& name) { moved.push_back(name); },
                .onFailure = [this](const std::exception& error) { failures.push_back(error.what()); }};
    }

    // Declaration order matters here: both paths are built from dir, and fileSystem is built from
    // fs, so each source has to be initialized first.
    testing::TempDir dir;
    std::filesystem::path from = dir / "from";
    std::filesystem::path to = dir / "to";
    MoverFileSystemDouble fs;
    // Built once, before the test body runs, yet later calls such as fs.setSameVolume still steer
    // it. A test may also replace single functions in it without touching fs.
    RecordingsFolderMover::FileSystem fileSystem = fs.fileSystem();
    std::vector<std::string> moved;
    std::vector<std::string> failures;
};

TEST_F(MoverTest, SameVolumeRenamesWithoutCopying) {
    const auto content = makeRecording(from, uuidName(1));
    struct stat before {};
    ASSERT_EQ(::stat((from / uuidName(1)).c_str(), &before), 0);

    // The parentheses around the braced Outcome are required: the preprocessor does not treat
    // braces as grouping, so the comma inside would split the macro argument.
    EXPECT_EQ(move(), (Outcome{Kind::moved, 1}));

    struct stat after {};
    ASSERT_EQ(::stat((to / uuidName(1)).c_str(), &after), 0);
    // An unchanged inode number shows that the folder itself was renamed; a copy would have been
    // given a new one.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(contentsOf(to / uuidName(1)), content);
    EXPECT_FALSE(std::filesystem::exists(from / uuidName(1)));
    EXPECT_EQ(fs.count(Op::copy), 0);
    EXPECT_EQ(fs.count(Op::fileSizes), 0);
    EXPECT_THAT(moved, ElementsAre(uuidName(1)));
}

TEST_F(MoverTest, AMoveIsInProgressForItsWholeRunAndNoLonger) {
    makeRecording(from, uuidName(1));
    makeRecording(from, uuidName(2));
    EXPECT_FALSE(RecordingsFolderMover::anyMoveInProgress());
    std::vector<bool> seenDuring;

    // The liveness callback doubles as a probe running inside the move. It is asked once per
    // recording, so two recordings give two samples, and the comma expression then answers false
    // to let the move go on.
    EXPECT_EQ(move([&] { return seenDuring.push_back(RecordingsFolderMover::anyMoveInProgress()), false; }),
              (Outcome{Kind::moved, 2}));

    EXPECT_EQ(seenDuring, (std::vector<bool>{true, true}));
    EXPECT_FALSE(RecordingsFolderMover::anyMoveInProgress());
    makeRecording(from, uuidName(3));
    EXPECT_EQ(move([] { return true; }), (Outcome{Kind::deferredLive, 0}));
    EXPECT_FALSE(RecordingsFolderMover::anyMoveInProgress()) << "a move that stops early ends too";
}

TEST_F(MoverTest, AcrossVolumesCopiesVerifiesPublishesThenRemovesTheSource) {
    fs.setSameVolume(false);
    const auto content = makeRecording(from, uuidName(1));
    ::chmod((from / uuidName(1) / "me.aenc").c_str(), 0640);
    // A leftover staging folder must be cleared before copying; otherwise the stale file would be
    // published with the recording and the content comparison below would fail.
    writeText(to / (uuidName(1) + ".moving") / "stale", "left by a crash");

    EXPECT_EQ(move(), (Outcome{Kind::moved, 1}));

    EXPECT_EQ(contentsOf(to / uuidName(1)), content);
    EXPECT_FALSE(std::filesystem::exists(from / uuidName(1)));
    EXPECT_THAT(namesIn(to), ElementsAre(uuidName(1)));
    // The copy has to carry over file permissions as well as bytes.
    EXPECT_EQ(modeOf(to / uuidName(1) / "me.aenc"), 0640u);
    EXPECT_THAT(failures, IsEmpty());
}

TEST_F(MoverTest, RenameAcrossDevicesFallsBackToTheCopy) {
    fs.setSameVolume(true);
    // The volume check says a rename will do, but the first rename reports EXDEV. The mover has to
    // treat that as a reason to copy, not as a failure.
    fs.failOn(Op::rename, 1, EXDEV);
    const auto content = makeRecording(from, uuidName(1));

    EXPECT_EQ(move(), (Outcome{Kind::moved, 1}));
    EXPECT_EQ(contentsOf(to / uuidName(1)), content);
    EXPECT_EQ(fs.count(Op::copy), 1);
}

// One way in which a copy can differ from its source; name becomes the suffix of the generated
// test's name.
struct MismatchCase {
    const char* name;
    bool sizes;  // otherwise the digests differ
};

class MoverMismatchTest : public MoverTest, public ::testing::WithParamInterface<MismatchCase> {};

TEST_P(MoverMismatchTest, CopyThatDiffersFromItsSourceIsDropped) {
    fs.setSameVolume(false);
    const auto content = makeRecording(from, uuidName(1));
    // Only results for the staging folder are falsified, so the source still reports its true
    // values and the comparison has to fail.
    auto isStaging = [](const std::filesystem::path& folder) {
        return folder.filename().string().ends_with(".moving");
    };
    if (GetParam().sizes) {
        fileSystem.fileSizes = [this, isStaging](const std::filesystem::path& folder) {
            // Goes to a fresh function set from fs, because calling fileSystem.fileSizes here
            // would re-enter this very lambda.
            auto sizes = fs.fileSystem().fileSizes(folder);
            if (isStaging(folder)) {
                sizes["/me.aenc"] += 1;
            }
            return sizes;
        };
    } else {
        fileSystem.fileDigests = [this, isStaging](const std::filesystem::path& folder) {
            auto digests = fs.fileSystem().fileDigests(folder);
            if (isStaging(folder)) {
                // Flipping one bit guarantees a different digest whatever the original value was.
                digests["/me.aenc"][0] ^= 1;
            }
            return digests;
        };
    }

    EXPECT_EQ(move(), (Outcome{Kind::failed, 0}));

    EXPECT_EQ(contentsOf(from / uuidName(1)), content);
    // Neither a published folder nor a staging folder may remain after the mismatch.
    EXPECT_THAT(namesIn(to), IsEmpty());
    EXPECT_THAT(failures, ElementsAre(RecordingsFolderMover::CopyMismatch().what()));
}

INSTANTIATE_TEST_SUITE_P(Cases, MoverMismatchTest,
                         ::testing::Values(MismatchCase{"size", true}, MismatchCase{"digest", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MoverTest, CaptureStartingStopsBeforeTheNextRecording) {
    for (int n = 1; n <= 5; ++n) {
        makeRecording(from, uuidName(n));
    }
    int asked = 0;
    // The callback answers false for recordings 1 and 2 and true on the third question, so two are
    // moved and 3 to 5 stay untouched.
    EXPECT_EQ(move([&] { return ++asked == 3; }), (Outcome{Kind::deferredLive, 2}));
    EXPECT_THAT(namesIn(to), ElementsAre(uuidName(1), uuidName(2)));
    EXPECT_THAT(namesIn(from), ElementsAre(uuidName(3), uuidName(4), uuidName(5)));
    EXPECT_THAT(failures, IsEmpty());
}

// Neither an unfinalized state, unreadable metadata nor a missing meta.json holds a recording
// back.
TEST_F(MoverTest, UnfinalizedAndDamagedRecordingsMoveToo) {
    writeText(from / uuidName(1) / "meta.json", metaJson(uuidName(1), false));
    writeText(from / uuidName(2) / "meta.json", "{ not json");
    writeText(from / uuidName(3) / "me.aenc", "no meta at all");

    EXPECT_EQ(move(), (Outcome{Kind::moved, 3}));
    EXPECT_THAT(namesIn(from), IsEmpty());
}

TEST_F(MoverTest, OnlyRealUuidFoldersAreRecordings) {
    makeRecording(from, uuidName(1));
    const std::vector<std::string> others{
        ".hidden", ".spool", "consent.json", "not-a-uuid", uuidName(2) + ".moving", uuidName(3)};
    writeText(from / ".spool" / "x.aac", "plain");
    writeText(from / "consent.json", "{}");
    writeText(from / ".hidden" / "f", "x");
    writeText(from / "not-a-uuid" / "f", "x");
    writeText(from / (uuidName(2) + ".moving") / "f", "x");
    writeText(dir / "elsewhere" / "f", "x");
    // The name is a valid UUID but the entry is a symbolic link to a directory, so the name alone
    // is not enough to qualify.
    std::filesystem::create_directory_symlink(dir / "elsewhere", from / uuidName(3));

    EXPECT_EQ(move(), (Outcome{Kind::moved, 1}));
    EXPECT_THAT(namesIn(from), UnorderedElementsAreArray(others));
    EXPECT_THAT(namesIn(to), ElementsAre(uuidName(1)));
}

TEST_F(MoverTest, IdenticalCopyInBothFoldersIsTakenFromTheDestination) {
    fs.setSameVolume(false);
    const auto content = makeRecording(from, uuidName(1));
    // Same name and same bytes as in the source, as if an earlier move had stopped before removing
    // the source. The mover then just drops the source, still reports the name as moved and copies
    // nothing.
    makeRecording(to, uuidName(1));

    EXPECT_EQ(move(), (Outcome{Kind::moved, 1}));
    EXPECT_FALSE(std::filesystem::exists(from / uuidName(1)));
    EXPECT_EQ(contentsOf(to / uuidName(1)), content);
    EXPECT_THAT(moved, ElementsAre(uuidName(1)));
    EXPECT_EQ(fs.count(Op::copy), 0);
}

TEST_F(MoverTest, DifferingCopiesAreBothKeptAndReportedOnceAtTheEnd) {
    const auto source = makeRecording(from, uuidName(1), "source");
    const auto target = makeRecording(to, uuidName(1), "target");
    makeRecording(from, uuidName(2));
    makeRecording(from, uuidName(3));

    // A conflict does not end the run: recording 1 is refused, 2 and 3 still move, and the outcome
    // is failed with a count of 2.
    EXPECT_EQ(move(), (Outcome{Kind::failed, 2}));

    EXPECT_EQ(contentsOf(from / uuidName(1)), source);
    EXPECT_EQ(contentsOf(to / uuidName(1)), target);
    EXPECT_THAT(namesIn(to), ElementsAre(uuidName(1), uuidName(2), uuidName(3)));
    EXPECT_THAT(moved, ElementsAre(uuidName(2), uuidName(3)));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THAT(failures[0], ::testing::HasSubstr(uuidName(1)));
}

// Fails each operation the copy path uses, one at a time and at each of its calls, and checks that
// the recording stays whole in one of the two folders, with no staging folder left.
TEST_F(MoverTest, FailureAtAnyStepLeavesOneWholeCopy) {
    for (const auto op : {Op::exists, Op::isSameVolume, Op::copy, Op::fileSizes, Op::fileDigests, Op::rename,
                          Op::flush, Op::remove}) {
        // Where an operation is called fewer times than occurrence, the injected failure does not
        // fire and the move simply succeeds; hence both outcomes are accepted below.
        for (int occurrence = 1; occurrence <= 4; ++occurrence) {
            SCOPED_TRACE(std::to_string(static_cast<int>(op)) + " #" + std::to_string(occurrence));
            std::filesystem::remove_all(from);
            std::filesystem::remove_all(to);
            std::filesystem::create_directories(to);
            failures.clear();
            // A new double for each round starts the call count afresh, so occurrence refers to
            // this move alone.
            MoverFileSystemDouble injected;
            injected.setSameVolume(false);
            injected.failOn(op, occurrence);
            const auto content = makeRecording(from, uuidName(1));

            const auto outcome = RecordingsFolderMover::moveFinishedItems(
                from, to, [] { return false; }, std::nullopt, callbacks(), injected.fileSystem());

            const bool whole =
                contentsOf(from / uuidName(1)) == content || contentsOf(to / uuidName(1)) == content;
            EXPECT_TRUE(whole);
            EXPECT_FALSE(std::filesystem::exists(to / (uuidName(1) + ".moving")));
            const bool failed = outcome == Outcome{Kind::failed, 0};
            EXPECT_TRUE(failed || outcome == (Outcome{Kind::moved, 1}));
            // The report must agree with the outcome: one error for a failed move, and none when
            // the move counts as done.
            EXPECT_EQ(failures.size(), failed ? 1u : 0u);
        }
    }
}

// Stops every operation after the first n, as a crash would, for every n of a whole move.
TEST_F(MoverTest, CrashAtAnyStepLeavesOneWholeCopy) {
    // A trial run without a crash measures how many file system calls a whole move makes. Its
    // recording has the same files as those in the loop, so the number carries over.
    MoverFileSystemDouble counting;
    counting.setSameVolume(false);
    makeRecording(from, uuidName(9));
    RecordingsFolderMover::moveFinishedItems(
        from, to, [] { return false; }, std::nullopt, {}, counting.fileSystem());
    const auto total = static_cast<int>(counting.calls().size());

    // Runs from 0, where no operation takes effect, up to total, where the move completes.
    for (int n = 0; n <= total; ++n) {
        SCOPED_TRACE(n);
        std::filesystem::remove_all(from);
        std::filesystem::remove_all(to);
        std::filesystem::create_directories(to);
        MoverFileSystemDouble crashing;
        crashing.setSameVolume(false);
        crashing.crashAfter(n);
        const auto content = makeRecording(from, uuidName(1));

        RecordingsFolderMover::moveFinishedItems(
            from, to, [] { return false; }, std::nullopt, {}, crashing.fileSystem());

        // Unlike the injected failures above, leftover staging folders are not checked, since
        // cleanup is stopped by the crash too.
        EXPECT_TRUE(contentsOf(from / uuidName(1)) == content || contentsOf(to / uuidName(1)) == content);
    }
}

TEST_F(MoverTest, RollBackWithOnlyReturnsExactlyTheMovedNames) {
    for (int n = 1; n <= 4; ++n) {
        makeRecording(to, uuidName(n));  // already in the new folder before the move
    }
    makeRecording(from, uuidName(5));
    makeRecording(from, uuidName(6));
    EXPECT_EQ(move(), (Outcome{Kind::moved, 2}));
    // Copied before moved is cleared, because the callbacks append to that same vector during the
    // way back.
    const std::set<std::string> movedNames(moved.begin(), moved.end());

    moved.clear();
    EXPECT_EQ(moveBack(movedNames), (Outcome{Kind::moved, 2}));
    EXPECT_THAT(namesIn(from), ElementsAre(uuidName(5), uuidName(6)));
    EXPECT_THAT(namesIn(to), ElementsAre(uuidName(1), uuidName(2), uuidName(3), uuidName(4)));
}

TEST_F(MoverTest, NothingToMoveNeverAsksAboutCapture) {
    std::filesystem::remove_all(from);
    int asked = 0;
    // Would answer true on its first call, so a needless question would show in the outcome as
    // well as in the counter.
    auto isLive = [&] { return ++asked > 0; };
    EXPECT_EQ(move(isLive), (Outcome{Kind::moved, 0}));
    makeRecording(from, uuidName(1));
    // Here a recording exists, but the empty filter leaves nothing to move.
    EXPECT_EQ(move(isLive, std::set<std::string>{}), (Outcome{Kind::moved, 0}));
    EXPECT_EQ(asked, 0);
}

TEST_F(MoverTest, UnlistableSourceFailsWithNothingMoved) {
    // A listing error is a failure, whereas a source folder that does not exist counts as a
    // successful move of nothing.
    fs.failOn(Op::itemDirectories);
    EXPECT_EQ(move(), (Outcome{Kind::failed, 0}));
    EXPECT_EQ(failures.size(), 1u);
}

TEST_F(MoverTest, MissingDestinationRootFailsAtTheFirstRecording) {
    std::filesystem::remove_all(to);
    const auto content = makeRecording(from, uuidName(1));
    // The mover does not create the destination root itself; the recording stays in the source and
    // one error is reported.
    EXPECT_EQ(move(), (Outcome{Kind::failed, 0}));
    EXPECT_EQ(contentsOf(from / uuidName(1)), content);
    EXPECT_EQ(failures.size(), 1u);
}

TEST_F(MoverTest, FinishedItemsListsEveryRecordingWithItsBytes) {
    writeText(from / uuidName(2) / "meta.json", "{ damaged");
    writeText(from / uuidName(1) / "me.aenc", std::string(10, 'x'));
    writeText(from / uuidName(1) / "sub" / "them.aenc", std::string(5, 'y'));
    writeText(from / "consent.json", "{}");

    // Sizes are summed through subfolders: 10 + 5 = 15 for the first, and 9 for the text "{
    // damaged". The result is ordered by name although recording 2 was written first.
    EXPECT_THAT(RecordingsFolderMover::finishedItems(from, fileSystem),
                ElementsAre(RecordingsFolderMover::FinishedItem{uuidName(1), 15},
                            RecordingsFolderMover::FinishedItem{uuidName(2), 9}));
    // Keys are paths below the folder with a leading slash, the form the mismatch tests use to
    // alter an entry.
    EXPECT_EQ(fileSystem.fileSizes(from / uuidName(1)),
              (RecordingsFolderMover::FileSystem::FileSizes{{"/me.aenc", 10}, {"/sub/them.aenc", 5}}));
}

TEST_F(MoverTest, MetaSaysFinalizedOnlyForADecodableFinalizedRecord) {
    writeText(from / uuidName(1) / "meta.json", metaJson(uuidName(1), true));
    writeText(from / uuidName(2) / "meta.json", metaJson(uuidName(2), false));
    writeText(from / uuidName(3) / "meta.json", "{ damaged");
    // A folder without any meta.json, which has to count as not finalized instead of raising an
    // error.
    std::filesystem::create_directories(from / uuidName(4));
    EXPECT_TRUE(RecordingsFolderMover::metaSaysFinalized(from / uuidName(1)));
    for (int n = 2; n <= 4; ++n) {
        EXPECT_FALSE(RecordingsFolderMover::metaSaysFinalized(from / uuidName(n))) << n;
    }
}

// Each outcome kind maps to the log event's own enumeration, and the count is passed on unchanged,
// zero included.
TEST(MoverOutcomeTest, LogEventCarriesTheOutcomeAndCount) {
    EXPECT_EQ((Outcome{Kind::deferredLive, 2}).logEvent(),
              LogEvent::recordingsFolderReconciled(LogEvent::ReconcileOutcome::deferredLive, 2));
    EXPECT_EQ((Outcome{Kind::failed, 0}).logEvent(),
              LogEvent::recordingsFolderReconciled(LogEvent::ReconcileOutcome::failed, 0));
    EXPECT_EQ((Outcome{Kind::moved, 7}).logEvent(),
              LogEvent::recordingsFolderReconciled(LogEvent::ReconcileOutcome::moved, 7));
}

}  // namespace
}  // namespace ruzovired
