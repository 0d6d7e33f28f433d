/*
 * Follows the window's model as its folder changes over time, through opening, reloading,
 * background refreshes, playback and deletes. The stores are real, but the pause between refreshes
 * is a held sleeper, so a refresh runs only when a test releases it. Typically a test releases one
 * sleep, waits for the next to be held as the sign that the round is over, and drains posted
 * events so that the result has reached the model. Each test that starts the automatic refresh
 * also stops it before it ends.
 */
#include <gtest/gtest.h>

#include <future>

#include "common/EventLoopWait.h"
#include "core/library/LibraryStoreFixture.h"
#include "library/RecordingLibrary.h"
#include "library/RecordingPlayback.h"
#include "library/doubles/ScriptedRecordingAudioPlayerFactory.h"
#include "library/model/LibraryWindowModel.h"
#include "notifications/rows/ZoneCalendar.h"
#include "support/doubles/HeldSleeper.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;

// Real stores in temporary folders; the folder the model follows is the test's to move.
class LibraryWindowModelTest : public ::testing::Test, protected testing::LibraryStoreFixture {
  protected:
    LibraryWindowModel::Dependencies dependencies() {
        LibraryWindowModel::Dependencies deps;
        deps.resolveFolder = [this] {
            // A background refresh may ask for the folder while the test is moving it, so both
            // sides take this lock.
            std::lock_guard guard(folderLock);
            return folder;
        };
        deps.openStore = [this](const std::filesystem::path& root) {
            // The text of this exception reappears in the model's error line, after "Could not
            // open the recording store: ".
            if (root == unopenable) {
                throw std::runtime_error("the folder is gone");
            }
            // The parameter hides the member of the same name, hence this->root. The fixture's own
            // folder reuses its store, so records added by a test are seen at once. Another folder
            // gets a new store over the shared otherKeys, the keys a test must also use when it
            // fills that folder.
            auto opened = root == this->root ? store : std::make_shared<RecordingStore>(root, otherKeys);
            return LibraryStoreAccess{.root = root,
                                      .library = std::make_shared<RecordingLibrary>(opened, 40'000'000'000),
                                      .playback = std::make_shared<RecordingPlayback>(opened, players)};
        };
        deps.refreshSleeper = sleeper;
        deps.adhocCanceller = [this](const std::string& id) { retired.push_back(id); };
        deps.now = [this] { return modelNow; };
        deps.calendar = [] { return *ZoneCalendar::named("UTC"); };
        return deps;
    }

    // A sent recording can fall under a cut-off, while one still waiting for its upload is left
    // out of the plan.
    Uuid sent(const std::string& meeting, Instant at) {
        const auto id = record(meeting, "Sync", at).id;
        markSent(id);
        return id;
    }
    void markSent(const Uuid& id) {
        UploadState uploaded;
        uploaded.phase = UploadPhase::uploaded;
        store->setUploadState(uploaded, id);
    }
    void moveFolderTo(std::filesystem::path next) {
        std::lock_guard guard(folderLock);
        folder = std::move(next);
    }

    std::mutex folderLock;
    std::filesystem::path folder = root;
    std::filesystem::path unopenable = temp / "unopenable";
    std::shared_ptr<RecordingKeyStore> otherKeys = std::make_shared<InMemoryRecordingKeyStore>();
    std::shared_ptr<ScriptedRecordingAudioPlayerFactory> players =
        std::make_shared<ScriptedRecordingAudioPlayerFactory>();
    std::shared_ptr<HeldSleeper> sleeper = std::make_shared<HeldSleeper>();
    // Meeting ids in the order the model retired them, with any repeats kept so that the tests can
    // rule them out.
    std::vector<std::string> retired;
    const Instant modelNow = clock + 24h;
};

TEST_F(LibraryWindowModelTest, AnUnopenableStoreShowsWhyAndItsActionsDoNothing) {
    moveFolderTo(unopenable);
    LibraryWindowModel model(dependencies());
    // The failure is already known after construction, before the first reload.
    EXPECT_EQ(model.loadError(), "Could not open the recording store: the folder is gone");
    const auto id = Uuid::random();
    model.reload();
    model.play(id);
    model.requestCutoff(LibraryCutoff::days30, modelNow);
    model.confirmDelete({id});
    model.exportRecording(id, temp.path());
    EXPECT_FALSE(model.hasLibrary());
    EXPECT_EQ(model.mode(), LibraryMode{});
    EXPECT_EQ(model.playingId(), std::nullopt);
    EXPECT_EQ(model.loadError(), "Could not open the recording store: the folder is gone");

    model.startAutoRefresh(3);
    ASSERT_TRUE(sleeper->release(3));
    // Without a library the refresh loop does not go back to sleep once released. The poll ends
    // when no sleep is held within 50 ms.
    EXPECT_TRUE(testing::waitUntil([&] { return !sleeper->waitForHeld(3, 1, 50ms); }));
    model.stopAutoRefresh();
}

TEST_F(LibraryWindowModelTest, AReloadDuringABackgroundReadDropsThatRead) {
    record("evt-1", "One", clock);
    auto deps = dependencies();
    std::promise<void> gate;
    std::shared_future<void> released = gate.get_future().share();
    std::atomic<bool> reading{false};
    // This replaces only the background read. It blocks until the gate opens and marks its result
    // with a threshold of 7, so a stale snapshot can be told from a reloaded one, which has
    // 40'000'000'000. The reloads here do not pass through it, or the one made before the gate
    // opens would never return.
    deps.readSnapshot = [&](RecordingLibrary& library) -> std::optional<LibrarySnapshot> {
        reading = true;
        released.wait();
        auto snapshot = library.snapshot(modelNow, *ZoneCalendar::named("UTC"));
        snapshot.warningThresholdBytes = 7;
        return snapshot;
    };
    LibraryWindowModel model(std::move(deps));
    model.reload();
    model.startAutoRefresh(3);
    ASSERT_TRUE(sleeper->release(3));
    // Waiting for the read to begin makes sure that the next reload really falls in the middle of
    // it.
    ASSERT_TRUE(testing::waitUntil([&] { return reading.load(); }));

    model.reload();
    gate.set_value();
    // The next held sleep shows that the blocked read has finished. Draining events then gives its
    // result every chance to arrive, so the check proves it was dropped and not just late.
    ASSERT_TRUE(sleeper->waitForHeld(3));
    testing::drainPostedEvents();

    EXPECT_EQ(model.snapshot().warningThresholdBytes, 40'000'000'000);
    model.stopAutoRefresh();
}

TEST_F(LibraryWindowModelTest, RefreshesPublishOnlyChangesAndLeaveTheErrorLine) {
    record("evt-1", "One", clock);
    LibraryWindowModel model(dependencies());
    model.reload();
    int changes = 0;
    QObject::connect(&model, &LibraryWindowModel::changed, [&] { ++changes; });
    // An unknown id makes playback fail, which sets an error line for the refreshes below to leave
    // in place.
    model.play(Uuid::random());
    ASSERT_TRUE(model.loadError());
    EXPECT_TRUE(model.loadError()->starts_with("Could not play that recording: ")) << *model.loadError();
    // The failed play may have signalled a change of its own, so counting starts again from here.
    changes = 0;

    model.startAutoRefresh(3);
    ASSERT_TRUE(sleeper->release(3));
    ASSERT_TRUE(sleeper->waitForHeld(3));
    testing::drainPostedEvents();
    EXPECT_EQ(changes, 0) << "an unchanged folder publishes nothing";

    record("evt-2", "Two", clock);
    ASSERT_TRUE(sleeper->release(3));
    ASSERT_TRUE(sleeper->waitForHeld(3));
    ASSERT_TRUE(testing::waitUntil([&] { return model.snapshot().rows.size() == 2; }));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(model.loadError()) << "only a reload clears the error line";

    model.reload();
    EXPECT_EQ(model.loadError(), std::nullopt);
    model.stopAutoRefresh();
}

TEST_F(LibraryWindowModelTest, ACutoffDeletesOnlyWhatThePlanShowedAndStillQualifies) {
    const auto base = clock;
    // At modelNow, one day after clock, this recording is 61 days old and sent, so the 30-day
    // cut-off takes it. The second is as old but not yet sent, and the third is sent but only one
    // day old.
    const auto planned = sent("evt-1", base - 60 * 24h);
    const auto becameSent = record("evt-2", "Pending then sent", base - 60 * 24h).id;
    const auto recent = sent("evt-3", base);
    LibraryWindowModel model(dependencies());
    model.reload();
    model.requestCutoff(LibraryCutoff::days30, modelNow);
    const auto* choosing = std::get_if<LibraryMode::ChoosingCutoff>(&model.mode().value);
    ASSERT_NE(choosing, nullptr);
    EXPECT_EQ(choosing->plan.ids, std::vector<Uuid>{planned});

    // The second recording now meets the cut-off too, but it was not in the plan the person saw.
    // Confirming must leave it in place.
    markSent(becameSent);
    model.confirmCutoff();

    EXPECT_EQ(model.mode(), LibraryMode{});
    std::vector<Uuid> left;
    for (const auto& row : model.snapshot().rows) {
        left.push_back(row.id);
    }
    // The ids are random and the order of the rows is not the point here, so both lists are sorted
    // before they are compared.
    std::sort(left.begin(), left.end());
    std::vector<Uuid> expected{becameSent, recent};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(retired, std::vector<std::string>{"evt-1"});
}

TEST_F(LibraryWindowModelTest, AMovedFolderIsFollowedByReloadsAndRefreshes) {
    const auto here = record("evt-1", "Here", clock).id;
    LibraryWindowModel model(dependencies());
    model.reload();
    model.play(here);
    ASSERT_EQ(model.playingId(), here);

    const auto elsewhere = temp / "moved";
    {
        // The inner scope closes this store before the model opens the same folder for itself.
        RecordingStore other(elsewhere, otherKeys);
        other.begin("evt-9", std::string("There"));
    }
    moveFolderTo(elsewhere);
    // No reload follows the move, so the refresh alone has to notice the new folder and open its
    // store.
    model.startAutoRefresh(3);
    ASSERT_TRUE(sleeper->release(3));
    ASSERT_TRUE(testing::waitUntil(
        [&] { return model.snapshot().rows.size() == 1 && model.snapshot().rows[0].title == "There"; }));
    EXPECT_EQ(model.playingId(), std::nullopt) << "playback of the old folder stops";
    for (const auto& player : players->made) {
        EXPECT_TRUE(player->wasStopped());
    }
    model.stopAutoRefresh();

    // Going back opens the first folder again over the fixture's store, so the recording made at
    // the start is listed once more.
    moveFolderTo(root);
    model.reload();
    ASSERT_EQ(model.snapshot().rows.size(), 1u);
    EXPECT_EQ(model.snapshot().rows[0].id, here);
}

TEST_F(LibraryWindowModelTest, DeletingThePlayingRecordingStopsItAndRetiresEachMeetingOnce) {
    const auto first = record("adhoc-7", "First", clock).id;
    const auto second = record("adhoc-7", "Second", clock).id;
    const auto other = record("evt-2", "Other", clock).id;
    LibraryWindowModel model(dependencies());
    model.reload();
    model.play(other);
    // The unknown id stays in the request, which makes three ids, but adds nothing to the bytes,
    // which are the sum of the two real recordings.
    model.requestDelete({first, second, Uuid::random()});
    const auto* confirming = std::get_if<LibraryMode::ConfirmingDelete>(&model.mode().value);
    ASSERT_NE(confirming, nullptr);
    EXPECT_EQ(confirming->ids.size(), 3u);
    EXPECT_EQ(confirming->bytes, store->onDiskBytes(first) + store->onDiskBytes(second));

    model.confirmDelete(confirming->ids);
    EXPECT_EQ(model.playingId(), other) << "deleting others leaves it playing";
    // Both deleted recordings belong to adhoc-7, and still the meeting is retired only once.
    EXPECT_EQ(retired, std::vector<std::string>{"adhoc-7"});

    model.confirmDelete({other});
    EXPECT_EQ(model.playingId(), std::nullopt);
    EXPECT_TRUE(model.snapshot().isEmpty());
    EXPECT_EQ(model.mode(), LibraryMode{});
}

}  // namespace
}  // namespace ruzovired
