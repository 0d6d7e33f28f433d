/*
 * Tests the recordings folder changer as wired up by the model: whether it refuses while capture
 * is live, whether a move pauses capture and starts it again, and what is saved when the
 * application quits during a move. Each case builds a model, makes a changer from its flow map,
 * picks a folder through a faked picker and compares the folder in use, the saved choice and the
 * recordings on disk. Work is spread over two queues that the fixture drains by hand, so the tests
 * drain them after building or destroying the model.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "StorageTestKit.h"
#include "app/model/ModelTestFixture.h"
#include "common/EventLoopWait.h"
#include "library/model/LibraryWindowModel.h"
#include "model/ModelFlowMap.h"
#include "model/folder/RecordingsFolderFlow.h"
#include "model/polling/MeetingPollingFlow.h"
#include "model/services/ServerStack.h"
#include "settings/storage/RecordingsFolderChanger.h"
#include "settings/store/RuzoviredSettingsStore.h"

namespace ruzovired::testing {
namespace {

using ModelChanger = RecordingsFolderChanger;

// The folder changer the central model makes, over a paired model of doubles whose recordings
// folder lies in the test's data folder; the mover's file operations are the live ones.
class FolderChangerFromTheModel : public ModelTestFixture {
  protected:
    // The background queue is drained first, so that work it hands to the main queue is run in the
    // same call.
    void buildPairedAndDrained(bool recording, bool uploading) {
        buildPaired(recording, uploading);
        background->drain();
        main->drain();
    }

    // The picker answers with the target at once and counts its calls, which lets a test tell a
    // refused change from one that asked. The changer keeps a callback into this fixture and must
    // not outlive it.
    std::unique_ptr<ModelChanger> makeChanger() {
        return model->flowMap().recordingsFolderFlow().makeChanger(settings, library, [this](const auto&) {
            ++folderPicks;
            return std::optional<std::filesystem::path>(target);
        });
    }

    // Resolving the folder is counted and then fails, so a reload can be observed without there
    // being a library. The counter is held by reference and has to outlive the model these go to.
    static LibraryWindowModel::Dependencies countingLibrary(int& reloads) {
        LibraryWindowModel::Dependencies deps;
        deps.resolveFolder = [&reloads]() -> std::filesystem::path {
            ++reloads;
            throw std::runtime_error("no library in this test");
        };
        deps.openStore = [](const std::filesystem::path&) -> LibraryStoreAccess {
            throw std::runtime_error("no library in this test");
        };
        return deps;
    }

    // An empty target the probe takes, no saved choice, and an empty default folder, returned.
    std::filesystem::path emptyFoldersWithNoChoice() {
        std::filesystem::remove_all(target);
        std::filesystem::create_directories(target);
        folders.setFolder(target, {});
        settings.set(&RuzoviredSettings::recordingsFolder, std::optional<RecordingsFolderChoice>{});
        const auto home = RecordingStore::defaultRoot();
        std::filesystem::remove_all(home);
        return home;
    }

    // Brings paths to one form before comparing: appending an empty name leaves a trailing
    // separator, so "/a/Meetings" and "/a/Meetings/" both become "/a/Meetings/". It works on the
    // text alone and does not resolve links.
    static std::string standard(const std::filesystem::path& folder) {
        return (folder.lexically_normal() / "").string();
    }

    // Both counters are declared before the library, whose dependencies refer to libraryReloads.
    int folderPicks = 0;
    int libraryReloads = 0;
    TempDir targets;
    std::filesystem::path target = targets / "Meetings";
    RuzoviredSettingsStore settings{*defaults, [](const RuzoviredSettings&) {}};
    LibraryWindowModel library{countingLibrary(libraryReloads)};
};

struct ModelLiveCase {
    const char* name;
    bool recording;
    bool uploading;
    bool live;
};

TEST_F(FolderChangerFromTheModel, isLiveWhileTheModelRecordsOrUploadsAndThenAsksForNoFolder) {
    const std::vector<ModelLiveCase> cases{
        {"idle", false, false, false},
        {"recording", true, false, true},
        {"uploading", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the fixture, so the target, the saved choice and the pick count are put
        // back each time; otherwise the folder taken by the idle case would still be in force.
        std::filesystem::create_directories(target);
        folders.setFolder(target, {});
        settings.set(&RuzoviredSettings::recordingsFolder, std::optional<RecordingsFolderChoice>{});
        buildPairedAndDrained(c.recording, c.uploading);
        const auto changer = makeChanger();
        folderPicks = 0;

        EXPECT_EQ(changer->isLive(), c.live);
        changer->change();

        // While live the changer must refuse before the picker opens, not after a folder was
        // chosen.
        EXPECT_EQ(folderPicks, c.live ? 0 : 1);
        EXPECT_EQ(changer->isBlockedByLive(), c.live);
        // Nothing to move: a folder picked while idle is taken at once.
        EXPECT_EQ(standard(changer->current()->audioRoot()),
                  standard(c.live ? model->flowMap().recordingsFolderFlow().stateRoot() : target));
        // The model goes while the changer stays, so isLive has to cope with a model that no
        // longer exists.
        model.reset();
        background->drain();
        main->drain();
        EXPECT_FALSE(changer->isLive()) << "a changer outliving the model sees nothing live";
    }
}

struct ModelMoveCase {
    const char* name;
    bool conflictingCopyAtTarget;
    bool landsOnTarget;
};

TEST_F(FolderChangerFromTheModel, capturePausedForAMoveRunsAgainWhetherTheMoveLandsOrIsRolledBack) {
    const std::vector<ModelMoveCase> cases{
        {"the move lands", false, true},
        {"a conflicting copy rolls the move back", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto home = emptyFoldersWithNoChoice();
        // Two recordings, so that in the second case one has no conflict and the other does;
        // rolling back must leave both at home.
        const auto names = writeFinishedRecordings(home, 2);
        if (c.conflictingCopyAtTarget) {
            std::filesystem::copy(home / names[1], target / names[1],
                                  std::filesystem::copy_options::recursive);
            // One added space makes the copy differ in content under the same name, so it can't
            // pass for a recording already moved.
            std::ofstream(target / names[1] / "meta.json", std::ios::app) << " ";
        }
        buildPairedAndDrained(false, false);
        // Capture must be running beforehand, or finding a poller after the move would not show
        // that it was started again.
        ASSERT_NE(model->flowMap().polling().poller(), nullptr);
        const auto changer = makeChanger();
        // The counter runs on across the cases, so only the difference is checked.
        const int reloadsBefore = libraryReloads;

        changer->change();
        // With recordings to move, picking a folder leads to a question first; nothing moves until
        // confirmMove.
        ASSERT_TRUE(std::holds_alternative<ModelChanger::Confirming>(changer->phase()));
        changer->confirmMove();
        // The move finishes later, so the event loop runs until the changer is idle, which it
        // becomes on success and on rollback alike.
        ASSERT_TRUE(
            waitUntil([&changer] { return std::holds_alternative<ModelChanger::Idle>(changer->phase()); }));
        background->drain();
        main->drain();

        EXPECT_NE(model->flowMap().polling().poller(), nullptr) << "capture runs again after the pause";
        ASSERT_NE(model->flowMap().serverStack().recordingStore(), nullptr);
        EXPECT_EQ(standard(model->flowMap().serverStack().recordingStore()->rootURL()),
                  standard(c.landsOnTarget ? target : home));
        // Only the rolled back move leaves the user a notice.
        EXPECT_EQ(changer->notice().has_value(), !c.landsOnTarget);
        // Exactly one reload in either case, so the library is read again even when the folder
        // stays the same.
        EXPECT_EQ(libraryReloads, reloadsBefore + 1);
        EXPECT_EQ(recordingDigests(c.landsOnTarget ? target : home).size(), 2u);
        model.reset();
        background->drain();
        main->drain();
    }
}

struct QuitDuringMoveCase {
    const char* name;
    bool modelGoesFirst;
};

TEST_F(FolderChangerFromTheModel, quittingWhileAMoveRunsStillSavesTheFolderTheRecordingsWentTo) {
    const std::vector<QuitDuringMoveCase> cases{
        {"the model goes first", true},
        {"the changer goes first", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto home = emptyFoldersWithNoChoice();
        writeFinishedRecordings(home, 3);
        // Taken before the move, so the recordings can be compared by content and not just
        // counted.
        const auto before = recordingDigests(home);
        buildPairedAndDrained(false, false);
        auto changer = makeChanger();
        changer->change();
        ASSERT_TRUE(std::holds_alternative<ModelChanger::Confirming>(changer->phase()));
        changer->confirmMove();

        // Either object is destroyed right after the confirmation, with no wait for the changer to
        // become idle. Both orders must end with the same saved folder.
        if (c.modelGoesFirst) {
            model.reset();
            changer.reset();
        } else {
            changer.reset();
            // Once the changer is gone, the surviving model must already use the target; in the
            // other order there is no model left to ask.
            ASSERT_NE(model->flowMap().serverStack().recordingStore(), nullptr);
            EXPECT_EQ(standard(model->flowMap().serverStack().recordingStore()->rootURL()), standard(target));
            model.reset();
        }
        background->drain();
        main->drain();

        // Read from the settings store, which belongs to the fixture and outlives both the model
        // and the changer. A choice still naming the old folder would make the next start miss the
        // moved recordings.
        const auto saved = settings.settings().recordingsFolder;
        ASSERT_TRUE(saved.has_value()) << "the saved folder still names the old one";
        EXPECT_EQ(standard(saved->path), standard(target));
        EXPECT_EQ(recordingDigests(target), before);
    }
}

}  // namespace
}  // namespace ruzovired::testing
