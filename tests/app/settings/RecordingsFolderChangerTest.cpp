/*
 * Runs RecordingsFolderChanger through whole folder changes on real files and checks where the
 * recordings, the saved choice, the event log and the notice end up. change() or resetToDefault()
 * either saves at once or stops in Confirming; confirmMove() then pauses the pipeline and starts a
 * move that ends later, so tests wait for Idle before looking at the results. A move that cannot
 * finish brings back what it had moved and leaves the saved choice alone. The fixture's plain
 * members act as switches and counters for the scripted dependencies, and tests that need a second
 * file system use a tmpfs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iostream>
#include <sstream>

#include "StorageTestKit.h"
#include "common/EventLoopWait.h"
#include "common/TempDir.h"
#include "diagnostics/LogEvent.h"
#include "diagnostics/RotatingFileLog.h"
#include "library/LibraryFormat.h"
#include "settings/JsonUserDefaults.h"
#include "settings/storage/RecordingsFolderChanger.h"
#include "settings/store/RuzoviredSettingsStore.h"
#include "storage/LiveRecordingsFolderProbe.h"

namespace ruzovired {
namespace {

using Changer = RecordingsFolderChanger;
using testing::BuildTreeFolder;
using testing::recordingDigests;
using testing::TmpfsMount;
using testing::writeFinishedRecordings;

// A changer over a real settings document, the live file operations and probe, and a real event log
// in a folder of its own; the live checks, the folder picker and the pipeline are scripted.
class FolderChangerFixture : public ::testing::Test {
  protected:
    void SetUp() override { std::filesystem::create_directories(root); }

    // Most lambdas capture the fixture, so a test can flip a member such as live or pauseAnswer
    // after the changer exists. fileSystem is copied and mountInfo is passed on right here, so
    // those two must be set before makeChanger().
    Changer::Dependencies dependencies() {
        Changer::Dependencies deps;
        deps.defaultRoot = [this] { return root; };
        deps.probe = liveRecordingsFolderProbe(mountInfo);
        deps.isLive = [this] { return live; };
        // Counts the asks and answers true from the chosen one onward. With recordingStartsAtAsk
        // at 3, asks 1 and 2 say no and ask 3 says yes. The counter is atomic, so the asks may
        // come from a thread other than the test's.
        deps.isRecordingNow = [this] { return ++recordingAsks >= recordingStartsAtAsk; };
        deps.pickFolder = [this](const std::filesystem::path&) {
            ++picks;
            return picked;
        };
        deps.pausePipeline = [this] {
            ++pauses;
            return pauseAnswer;
        };
        deps.recordingRunning = [this] { return recordingRunning; };
        deps.rebuild = [this] { ++rebuilds; };
        deps.reloadLibrary = [this] { ++reloads; };
        deps.fileSystem = fileSystem;
        deps.record = [this](const LogEvent& event) { eventLog.record(event); };
        return deps;
    }

    std::unique_ptr<Changer> makeChanger() {
        auto changer = std::make_unique<Changer>(store, dependencies());
        // Records the phase at each changed signal. The raw pointer is captured because the local
        // unique_ptr is gone once this function returns, while the object itself lives on with the
        // caller.
        QObject::connect(changer.get(), &Changer::changed,
                         [this, raw = changer.get()] { phases.push_back(raw->phase()); });
        return changer;
    }

    // Idle is also the phase before anything has started, so this proves a finished move only when
    // called after confirmMove() has entered Moving.
    bool waitForIdle(const Changer& changer) {
        return testing::waitUntil(
            [&changer] { return std::holds_alternative<Changer::Idle>(changer.phase()); });
    }

    // Reads through a new JsonUserDefaults over the same file, so a test sees what was really
    // written and not what the store holds in memory.
    std::optional<RecordingsFolderChoice> savedChoice() const {
        return RuzoviredSettings::load(JsonUserDefaults(scratch / "defaults.json")).recordingsFolder;
    }

    // The event lines as written, without their timestamps.
    std::vector<std::string> eventLines() {
        // Without the flush, lines the log has not yet written out could be missing from the file
        // read below.
        eventLog.flush();
        std::vector<std::string> lines;
        std::ifstream file(scratch / "logs" / std::string(RotatingFileLog::liveFileName));
        for (std::string line; std::getline(file, line);) {
            if (const auto kind = line.find("recordingsFolderReconciled"); kind != std::string::npos) {
                // Cutting from the event name drops whatever stands before it on the line. Lines
                // without that name are left out.
                lines.push_back(line.substr(kind));
            }
        }
        return lines;
    }

    // Turns the recorded Moving phases into their texts. A move of three gives four lines, from 0
    // of 3 to 3 of 3, since the start is announced as well.
    std::vector<std::string> progressLines() const {
        std::vector<std::string> lines;
        for (const auto& phase : phases) {
            if (const auto* moving = std::get_if<Changer::Moving>(&phase)) {
                lines.push_back(Changer::progress(moving->done, moving->total));
            }
        }
        return lines;
    }

    // Members are built in this order and destroyed in reverse: root needs build, and defaults,
    // store and eventLog need scratch. A changer is a local of its test, so it is gone before any
    // of them.
    BuildTreeFolder build;
    std::filesystem::path root = build.path() / "Recordings";
    testing::TempDir scratch;
    std::filesystem::path mountInfo = "/proc/self/mountinfo";
    JsonUserDefaults defaults{scratch / "defaults.json"};
    RuzoviredSettingsStore store{defaults, [](const RuzoviredSettings&) {}};
    RotatingFileLog eventLog{scratch / "logs"};
    RecordingsFolderMover::FileSystem fileSystem = RecordingsFolderMover::FileSystem::live();

    bool live = false;
    std::atomic<int> recordingAsks{0};
    // Far above the number of asks in a move of two or three recordings, so by default no
    // recording starts.
    int recordingStartsAtAsk = 1'000;
    std::optional<std::filesystem::path> picked;
    int picks = 0;
    bool pauseAnswer = true;
    int pauses = 0;
    // A separate answer from the counted one above: it lets a test report a running recording
    // although no ask during the move said so.
    bool recordingRunning = false;
    int rebuilds = 0;
    int reloads = 0;
    std::vector<Changer::Phase> phases;
};

// The same with a tmpfs of its own as the place recordings move to.
class FolderMoveToTmpfs : public FolderChangerFixture {
  protected:
    void SetUp() override {
        FolderChangerFixture::SetUp();
        // The mount is tried when the member is built. If it failed, the test is skipped here,
        // before the target is created, because the folder would otherwise lie on the same file
        // system as root. Across the mount a plain rename cannot work, so a move has to copy.
        if (!tmpfs.mounted()) {
            GTEST_SKIP() << tmpfs.why();
        }
        std::filesystem::create_directories(target);
        picked = target;
    }

    // Both folders empty and no folder saved, for each case of a table.
    void emptyFoldersWithNoChoice() {
        // Only the target is created again, since a picked folder must exist; both callers fill
        // root right afterwards.
        std::filesystem::remove_all(root);
        std::filesystem::remove_all(target);
        std::filesystem::create_directories(target);
        // Drops the choice a previous case may have saved. If it stayed, the target would already
        // be the folder in use and picking it would change nothing.
        store.set(&RuzoviredSettings::recordingsFolder, std::optional<RecordingsFolderChoice>{});
    }

    TmpfsMount tmpfs{build.path() / "tmpfs"};
    std::filesystem::path target = build.path() / "tmpfs" / "Meetings";
};

TEST_F(FolderMoveToTmpfs, threeFinishedRecordingsAreConfirmedMovedWithProgressSavedAndLogged) {
    writeFinishedRecordings(root, 3);
    // Taken before the move, because root is expected to be empty afterwards and could no longer
    // serve for comparison.
    const auto before = recordingDigests(root);
    auto changer = makeChanger();

    changer->change();

    // This points into the changer's own phase, so it is good only until the phase changes. The
    // plan is copied out for that reason.
    const auto* confirming = std::get_if<Changer::Confirming>(&changer->phase());
    ASSERT_NE(confirming, nullptr);
    const auto plan = confirming->plan;
    EXPECT_EQ(Changer::sheetTitle(plan.count, Changer::folderName(plan.target)),
              "Move 3 recordings to Meetings?");
    // Adds up the sizes from a listing of its own, so the plan's total is checked against the
    // folder and not against itself.
    std::int64_t bytes = 0;
    for (const auto& item : RecordingsFolderMover::finishedItems(root)) {
        bytes += item.bytes;
    }
    EXPECT_EQ(plan.bytes, bytes);
    EXPECT_EQ(pauses, 0) << "nothing stops before the user confirms";

    changer->confirmMove();
    ASSERT_TRUE(waitForIdle(*changer));

    // Comparing the whole list also fixes the order and rules out skipped or repeated steps.
    EXPECT_EQ(progressLines(), (std::vector<std::string>{"Moving 0 of 3\u2026", "Moving 1 of 3\u2026",
                                                         "Moving 2 of 3\u2026", "Moving 3 of 3\u2026"}));
    EXPECT_EQ(recordingDigests(target), before) << "every file arrives byte for byte";
    EXPECT_TRUE(recordingDigests(root).empty());
    ASSERT_TRUE(savedChoice().has_value());
    EXPECT_EQ(savedChoice()->path, target.string());
    EXPECT_EQ(eventLines(), (std::vector<std::string>{"recordingsFolderReconciled outcome=moved moved=3"}));
    EXPECT_EQ(changer->notice(), std::nullopt);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(std::get<RecordingsFolder::Chosen>(changer->current()->value()).url, target);
}

// Two recordings go over on asks 1 and 2, and ask 3 stops the move. Both are then brought back.
// The logged moved=2 counts what had gone over before the stop, not what remains at the target,
// which is empty at the end.
TEST_F(FolderMoveToTmpfs, aRecordingStartingDuringTheSecondCopyBringsBothBackAndSaysSo) {
    writeFinishedRecordings(root, 3);
    const auto before = recordingDigests(root);
    recordingStartsAtAsk = 3;  // the look before the third recording
    auto changer = makeChanger();

    changer->change();
    changer->confirmMove();
    ASSERT_TRUE(waitForIdle(*changer));

    EXPECT_EQ(changer->notice(),
              "Couldn't move the recordings: a recording started. They're still in the default folder.");
    EXPECT_EQ(recordingDigests(root), before);
    EXPECT_TRUE(recordingDigests(target).empty());
    EXPECT_EQ(eventLines(),
              (std::vector<std::string>{"recordingsFolderReconciled outcome=deferredLive moved=2"}));
    EXPECT_EQ(savedChoice(), std::nullopt);
    EXPECT_EQ(rebuilds, 1) << "the pipeline comes back on the old folder";
}

// No counted ask says yes here, because recordingStartsAtAsk keeps its high default. Both
// recordings therefore go over, and only recordingRunning, consulted apart from those asks, turns
// the finished copies back. That is why moved=2 equals the full count while no choice is saved.
TEST_F(FolderMoveToTmpfs, aRecordingStartedAfterTheLastLookStillBringsEverythingBack) {
    writeFinishedRecordings(root, 2);
    const auto before = recordingDigests(root);
    recordingRunning = true;
    auto changer = makeChanger();

    changer->change();
    changer->confirmMove();
    ASSERT_TRUE(waitForIdle(*changer));

    EXPECT_EQ(recordingDigests(root), before);
    EXPECT_EQ(eventLines(),
              (std::vector<std::string>{"recordingsFolderReconciled outcome=deferredLive moved=2"}));
    EXPECT_EQ(savedChoice(), std::nullopt);
}

struct TargetCopyCase {
    const char* name;
    bool differs;
    std::vector<std::string> expectedEvents;
    bool commits;
};

// A copy already at the target is accepted when identical and counted as moved, hence moved=3.
// With different files the change fails, and moved=2 fits the two recordings that did not clash;
// they return to root, and the target's own copy stays untouched.
TEST_F(FolderMoveToTmpfs, aSameNamedRecordingAtTheTargetIsTakenOnlyWhenItsFilesAreIdentical) {
    const std::vector<TargetCopyCase> cases{
        {"other files", true, {"recordingsFolderReconciled outcome=failed moved=2"}, false},
        {"identical files", false, {"recordingsFolderReconciled outcome=moved moved=3"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emptyFoldersWithNoChoice();
        // The log grows across the cases, so the lines already there are counted now and skipped
        // in the comparison below.
        const auto earlierEvents = eventLines().size();
        const auto names = writeFinishedRecordings(root, 3);
        std::filesystem::copy(root / names[1], target / names[1], std::filesystem::copy_options::recursive);
        if (c.differs) {
            // One trailing space leaves the JSON meaning the same but changes the bytes, so this
            // also shows that files are compared by content as stored.
            std::ofstream(target / names[1] / "meta.json", std::ios::app) << " ";
        }
        const auto before = recordingDigests(root);
        // Taken after the extra space is appended, so that the later comparison expects the
        // altered copy and would notice if it were replaced.
        const auto targetCopy = recordingDigests(target);
        auto changer = makeChanger();

        changer->change();
        changer->confirmMove();
        ASSERT_TRUE(waitForIdle(*changer));

        const auto lines = eventLines();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + std::ptrdiff_t(earlierEvents), lines.end()),
                  c.expectedEvents);
        if (c.commits) {
            EXPECT_EQ(recordingDigests(target), before);
            EXPECT_EQ(changer->notice(), std::nullopt);
            continue;
        }
        EXPECT_EQ(recordingDigests(root), before) << "the moved ones are back";
        EXPECT_EQ(recordingDigests(target), targetCopy) << "nothing at the target was overwritten";
        ASSERT_TRUE(changer->notice().has_value());
        // The notice is checked in three parts, a fixed start, the name of the clashing recording
        // and a fixed end, which leaves the wording of the reason between them free.
        EXPECT_EQ(changer->notice()->rfind("Couldn't move the recordings: ", 0), 0u);
        EXPECT_NE(changer->notice()->find(names[1]), std::string::npos) << *changer->notice();
        EXPECT_TRUE(changer->notice()->ends_with(". They're still in the default folder."))
            << *changer->notice();
        EXPECT_EQ(savedChoice(), std::nullopt);
    }
}

// Here both directions go wrong: a recording starts at ask 3, and the copies back from the tmpfs
// throw. The first event reports the stopped move with moved=2, the second the failed return with
// moved=0. The notice then names both folders, since the recordings are split between them.
TEST_F(FolderMoveToTmpfs, aFailingMoveBackIsLoggedTwiceAndSaysWhereTheRecordingsAre) {
    writeFinishedRecordings(root, 3);
    recordingStartsAtAsk = 3;
    // Keeps the real copy under its own name before the member is replaced, so the new function
    // calls that and not itself.
    const auto liveCopy = fileSystem.copy;
    fileSystem.copy = [liveCopy, tmpfsRoot = tmpfs.path().string()](const std::filesystem::path& from,
                                                                    const std::filesystem::path& to) {
        // Only sources below the tmpfs are refused. Copies on the way out start in root, which
        // lies beside the tmpfs folder and not inside it, so they still succeed.
        if (from.string().rfind(tmpfsRoot, 0) == 0) {
            throw std::runtime_error("the way back is blocked");
        }
        liveCopy(from, to);
    };
    auto changer = makeChanger();

    changer->change();
    changer->confirmMove();
    ASSERT_TRUE(waitForIdle(*changer));

    EXPECT_EQ(eventLines(),
              (std::vector<std::string>{"recordingsFolderReconciled outcome=deferredLive moved=2",
                                        "recordingsFolderReconciled outcome=failed moved=0"}));
    EXPECT_EQ(changer->notice(),
              "Some recordings are in Meetings and some in the default folder. Try the move again.");
    EXPECT_EQ(savedChoice(), std::nullopt) << "new recordings keep going to the old folder";
}

TEST_F(FolderMoveToTmpfs, cancellingWhileMovingChangesNothingAndTheMoveFinishes) {
    writeFinishedRecordings(root, 2);
    auto changer = makeChanger();
    changer->change();
    changer->confirmMove();

    changer->cancelMove();

    // Checked before waiting, while the move is still under way: cancelMove() must leave the
    // Moving phase alone and not go back to Idle.
    EXPECT_TRUE(std::holds_alternative<Changer::Moving>(changer->phase()));
    ASSERT_TRUE(waitForIdle(*changer));
    EXPECT_EQ(recordingDigests(target).size(), 2u);
    EXPECT_EQ(savedChoice()->path, target.string());
}

struct DestroyedWhileMovingCase {
    const char* name;
    int recordingStartsAtAsk;
    bool landsOnTarget;
};

// Quitting destroys the changer with its move under way, and no event loop runs any more.
TEST_F(FolderMoveToTmpfs, aChangerDestroyedWhileItsMoveRunsStillLandsTheMove) {
    // In the second case ask 1 lets one recording go and ask 2 stops the move, so there is
    // something to bring back. Both outcomes must be complete, including one rebuild and one
    // reload.
    const std::vector<DestroyedWhileMovingCase> cases{
        {"every recording moves", 1'000, true},
        {"a recording starts during the move", 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emptyFoldersWithNoChoice();
        // Both cases share the fixture, so the ask counter and the call counters start again at
        // zero; otherwise the second case would begin with the asks of the first.
        recordingAsks = 0;
        recordingStartsAtAsk = c.recordingStartsAtAsk;
        rebuilds = 0;
        reloads = 0;
        writeFinishedRecordings(root, 3);
        const auto before = recordingDigests(root);
        auto changer = makeChanger();
        changer->change();
        changer->confirmMove();

        // Destruction has to wait for the move and finish its remaining steps itself, because the
        // checks that follow neither wait nor run an event loop.
        changer.reset();

        if (c.landsOnTarget) {
            ASSERT_TRUE(savedChoice().has_value()) << "the recordings are in a folder nothing names";
            EXPECT_EQ(savedChoice()->path, target.string());
            EXPECT_EQ(recordingDigests(target), before);
            EXPECT_TRUE(recordingDigests(root).empty());
        } else {
            EXPECT_EQ(savedChoice(), std::nullopt);
            EXPECT_EQ(recordingDigests(root), before) << "the moved ones are back";
            EXPECT_TRUE(recordingDigests(target).empty());
        }
        EXPECT_EQ(rebuilds, 1) << "capture comes back after the pause";
        EXPECT_EQ(reloads, 1);
    }
}

// The answer turns to no only after change(), so the sheet is already up and the refusal meets
// confirmMove(). No copying starts: the phase is Idle without any waiting, and not even an event
// is logged.
TEST_F(FolderMoveToTmpfs, aPipelineThatRefusesAfterConfirmationMovesNothing) {
    writeFinishedRecordings(root, 2);
    auto changer = makeChanger();
    changer->change();
    pauseAnswer = false;

    changer->confirmMove();

    EXPECT_TRUE(std::holds_alternative<Changer::Idle>(changer->phase()));
    EXPECT_TRUE(changer->isBlockedByLive());
    EXPECT_EQ(recordingDigests(root).size(), 2u);
    EXPECT_TRUE(eventLines().empty());
}

// root exists but is empty, so there is nothing to ask the user about. The pipeline is still
// paused once and rebuilt once, because the folder it writes to changes even without a move.
TEST_F(FolderMoveToTmpfs, aFolderWithNothingToMoveIsSavedAtOnceWithoutASheet) {
    auto changer = makeChanger();

    changer->change();

    EXPECT_EQ(savedChoice()->path, target.string());
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(rebuilds, 1);
    for (const auto& phase : phases) {
        EXPECT_FALSE(std::holds_alternative<Changer::Confirming>(phase));
    }
}

// The default folder is expressed by having no saved choice, so the test expects an empty value
// and not root's path. The "Recordings" in the title is the last part of root's path.
TEST_F(FolderMoveToTmpfs, goingBackToTheDefaultFolderMovesTheRecordingsAndDropsTheChoice) {
    store.set(&RuzoviredSettings::recordingsFolder, std::optional(RecordingsFolderChoice::fromURL(target)));
    writeFinishedRecordings(target, 2);
    auto changer = makeChanger();

    changer->resetToDefault();
    const auto* confirming = std::get_if<Changer::Confirming>(&changer->phase());
    ASSERT_NE(confirming, nullptr);
    EXPECT_EQ(Changer::sheetTitle(confirming->plan.count, Changer::folderName(confirming->plan.target)),
              "Move 2 recordings to Recordings?");
    changer->confirmMove();
    ASSERT_TRUE(waitForIdle(*changer));

    EXPECT_EQ(savedChoice(), std::nullopt);
    EXPECT_EQ(recordingDigests(root).size(), 2u);
}

// The live check comes before the picker: picks stays 0, and resetToDefault() is held back in the
// same way.
TEST_F(FolderChangerFixture, whileLiveNoFolderIsAskedForAndNothingIsPlanned) {
    live = true;
    auto changer = makeChanger();

    changer->change();
    changer->resetToDefault();

    EXPECT_EQ(picks, 0);
    EXPECT_TRUE(changer->isBlockedByLive());
    EXPECT_TRUE(std::holds_alternative<Changer::Idle>(changer->phase()));
    EXPECT_EQ(pauses, 0);
}

TEST_F(FolderChangerFixture, pickingTheFolderInUseChangesNothing) {
    writeFinishedRecordings(root, 1);
    picked = root;
    auto changer = makeChanger();

    changer->change();

    EXPECT_EQ(picks, 1);
    // The picker did run, but choosing the current folder raises no changed signal at all, so the
    // recorded phases stay empty.
    EXPECT_TRUE(phases.empty());
    EXPECT_EQ(changer->notice(), std::nullopt);
    EXPECT_EQ(pauses, 0);
    EXPECT_EQ(savedChoice(), std::nullopt);
}

// "Unplugged" is never created, so the saved choice cannot be used and the default folder is
// already in use. The recording in root therefore has nowhere to go. Only the saved choice is
// cleared, with one pause and no Confirming phase.
TEST_F(FolderChangerFixture, resettingWhileTheChoiceFallsBackClearsItWithoutASheet) {
    writeFinishedRecordings(root, 1);
    store.set(&RuzoviredSettings::recordingsFolder,
              std::optional(RecordingsFolderChoice::fromURL(build.path() / "Unplugged")));
    auto changer = makeChanger();
    ASSERT_TRUE(std::holds_alternative<RecordingsFolder::Fallback>(changer->current()->value()));

    changer->resetToDefault();

    EXPECT_EQ(savedChoice(), std::nullopt);
    EXPECT_EQ(pauses, 1);
    for (const auto& phase : phases) {
        EXPECT_FALSE(std::holds_alternative<Changer::Confirming>(phase));
    }
}

TEST_F(FolderChangerFixture, confirmingWithNothingWaitingDoesNothing) {
    auto changer = makeChanger();

    changer->confirmMove();

    EXPECT_TRUE(phases.empty());
    EXPECT_EQ(pauses, 0);
}

TEST_F(FolderChangerFixture, aFailingListingOfTheCurrentFolderSaysWhyAndMovesNothing) {
    picked = build.path() / "Elsewhere";
    std::filesystem::create_directories(*picked);
    // The reason ends in three dots, while the expected notice has a single full stop after it:
    // the closing dots are trimmed before the next sentence is added.
    fileSystem.itemDirectories = [](const std::filesystem::path&) -> std::vector<std::filesystem::path> {
        throw std::runtime_error("listing failed...");
    };
    auto changer = makeChanger();

    changer->change();

    EXPECT_EQ(changer->notice(),
              "Couldn't move the recordings: listing failed. They're still in the default folder.");
    EXPECT_TRUE(std::holds_alternative<Changer::Idle>(changer->phase()));
}

struct UnusableFolderCase {
    const char* name;
    std::string folder;
    bool readOnlyTmpfs;
    bool networkMount;
    std::string notice;
};

// Each case meets a different obstacle: a path that does not exist, a volume mounted read-only,
// and a folder that the mount table lists as nfs4. All three must end in Idle with their own
// sentence and no saved choice.
TEST_F(FolderChangerFixture, anUnusableFolderIsRefusedWithItsSentenceAndTheChoiceStays) {
    const std::vector<UnusableFolderCase> cases{
        {"missing", "Unplugged", false, false, "Unplugged isn't available."},
        {"read-only volume", "Sealed", true, false, "Orvik can't write to Sealed. Choose another folder."},
        {"network drive", "Share", false, true,
         "Share is on a network drive. Choose a folder on this computer or an external drive."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = build.path() / c.folder;
        // Declared outside the branch so that the mount lasts until the end of the case, and
        // before the changer so that it outlives it.
        std::optional<TmpfsMount> readOnly;
        if (c.readOnlyTmpfs) {
            readOnly.emplace(folder, "size=1m");
            if (!readOnly->mounted()) {
                std::cout << "skipping the read-only case: " << readOnly->why() << "\n";
                continue;
            }
            // Mounted writable first and then remounted read-only. If mounting is not possible at
            // all, only this case is skipped and the loop goes on.
            ASSERT_EQ(::mount("tmpfs", folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
        }
        // Goes back to the real mount table for each case, so a substitute table cannot carry over
        // into another one.
        mountInfo = "/proc/self/mountinfo";
        if (c.networkMount) {
            std::filesystem::create_directories(folder);
            mountInfo = scratch / "mountinfo";
            // The folder is an ordinary local directory; only this substitute table calls it a
            // network mount. It lies below both "/" on ext4 and its own nfs4 entry, so the closer
            // mount point has to win. The temporary stream closes at the end of the statement, so
            // the file is complete before the probe reads it.
            std::ofstream(mountInfo) << "22 1 8:1 / / rw,relatime - ext4 /dev/vda rw\n"
                                     << "90 22 0:51 / " << folder.string()
                                     << " rw,relatime - nfs4 server:/export rw,vers=4.2\n";
        }
        picked = folder;
        auto changer = makeChanger();

        changer->change();

        EXPECT_EQ(changer->notice(), c.notice);
        EXPECT_EQ(savedChoice(), std::nullopt);
        EXPECT_TRUE(std::holds_alternative<Changer::Idle>(changer->phase()));
    }
}

}  // namespace
}  // namespace ruzovired
