/*
 * Checks how a MenuBarModel chooses, announces and changes the folder its recordings go to. A test
 * saves a choice in the settings and describes that folder to the `folders` double before it
 * builds or rebuilds the capture stack, which is when the choice takes effect. Moves and recovery
 * run on the background executor and notices on the main one, so tests drain those queues to see
 * the results. The last two tests check that a live recording or upload holds back a rebuild or a
 * pause.
 */
#include <mutex>

#include "app/model/ModelTestFixture.h"
#include "capture/encoding/AACEncoder.h"
#include "diagnostics/EventLogRelay.h"
#include "diagnostics/LogEvent.h"
#include "diagnostics/RuzoviredEventLog.h"
#include "model/ModelFlowMap.h"
#include "model/folder/RecordingsFolderFlow.h"
#include "model/polling/MeetingPollingFlow.h"
#include "model/services/ServerStack.h"
#include "settings/RuzoviredSettings.h"
#include "storage/FolderMoves.h"
#include "storage/RecordingStore.h"

namespace ruzovired::testing {
namespace {

// Keeps events in the order they arrive. The mutex allows one thread to record while another
// reads, and events() hands out a copy so that a caller can walk it without holding the lock.
class FolderEventLog final : public RuzoviredEventLog {
  public:
    void record(const LogEvent& event) override {
        const std::lock_guard guard(mutex_);
        events_.push_back(event);
    }
    std::vector<LogEvent> events() const {
        const std::lock_guard guard(mutex_);
        return events_;
    }

  private:
    // Mutable so that the const events() can lock it.
    mutable std::mutex mutex_;
    std::vector<LogEvent> events_;
};

// The recordings-folder flow inside a model of doubles: the folder the user chose, its fallback and
// notice, the launch recovery, and the pipeline's pause and rebuild when the folder moves.
class RecordingsFolderFlowTest : public ModelTestFixture {
  protected:
    // Built unpaired so that the test's event log sees every build.
    MenuBarModel& buildThenPair() {
        // Attached before pairing, so no event from a build that follows the pairing is missed.
        auto& built = build();
        built.eventLog()->attach(events);
        pairKeyring();
        return built;
    }
    // Loads the saved settings and changes one field, so the rest survive the save. A stack that
    // is already built keeps its folder until it is rebuilt.
    void chooseRecordingsFolder(const std::filesystem::path& folder) {
        auto settings = RuzoviredSettings::load(*defaults);
        settings.recordingsFolder = RecordingsFolderChoice::fromURL(folder);
        settings.save(*defaults);
    }
    // Unpaired on a usable chosen folder, then paired.
    MenuBarModel& buildThenPairOnAChosenFolder() {
        // The directory is made on disk and also described to the `folders` double, both before
        // the model is built.
        std::filesystem::create_directories(chosenFolder());
        chooseRecordingsFolder(chosenFolder());
        folders.setFolder(chosenFolder(), {});
        return buildThenPair();
    }
    std::filesystem::path chosenFolder() const { return dataHome.path() / "Chosen"; }
    // Stops the pipeline and starts it again on the same model, so state that outlives a build,
    // such as a notice already given, can be told from state made anew.
    void rebuild(MenuBarModel& built) {
        built.flowMap().serverStack().stopCapturePipeline();
        built.flowMap().serverStack().startConsentAndCapture(testEnvironment());
    }
    // The model goes first, so whatever is still queued runs without it and cannot reach the next
    // case. The background queue is drained before the main one so that work it posts there is run
    // too.
    void dropModel() {
        model.reset();
        background->drain();
        main->drain();
    }

    std::shared_ptr<FolderEventLog> events = std::make_shared<FolderEventLog>();
};

TEST_F(RecordingsFolderFlowTest, AnUnwritableChosenFolderFallsBackAndIsAnnouncedOnceAcrossBuilds) {
    const std::filesystem::path chosen = "/media/elsewhere/Meetings";
    chooseRecordingsFolder(chosen);
    // The folder exists but cannot be written to, so the reason must be notWritable and not
    // missing.
    folders.setFolder(chosen, {.isDirectory = true, .isWritable = false});
    auto& built = buildThenPair();
    std::vector<std::string> notices;
    // The first build comes before the notice hook is installed and the second after it, so the
    // fallback is found twice while the hook is called once.
    built.flowMap().serverStack().startConsentAndCapture(testEnvironment());
    built.flowMap().recordingsFolderFlow().setPlaceNotice(
        [&notices](const std::string& name, RecordingsFolder::Unavailable reason) {
            notices.push_back(name + " " + std::string(rawValue(reason)));
        });
    main->drain();
    rebuild(built);
    main->drain();

    EXPECT_EQ(notices, std::vector<std::string>{"Meetings notWritable"});
    // The log line and the event are written on each build, two in all; only the notice is held to
    // one.
    EXPECT_EQ(logs.count("recordings folder: fallback to default — notWritable"), 2);
    const auto recorded = events->events();
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(),
                         LogEvent::recordingsFolderFallback(RecordingsFolder::Unavailable::notWritable)),
              2);
    EXPECT_EQ(built.flowMap().serverStack().recordingStore()->rootURL(),
              built.flowMap().recordingsFolderFlow().stateRoot())
        << "recordings go to the default folder";
}

TEST_F(RecordingsFolderFlowTest, AFallbackFoundBeforeTheNoticeHookIsAnnouncedWhenItIsInstalled) {
    const std::filesystem::path chosen = "/media/gone/Meetings";
    // The path is never described to the `folders` double, so the reason given is "missing". The
    // keyring is paired before build(), so the fallback is found before a hook exists and has to
    // be kept until one is installed.
    chooseRecordingsFolder(chosen);
    pairKeyring();
    auto& built = build();
    std::vector<std::string> notices;
    built.flowMap().recordingsFolderFlow().setPlaceNotice(
        [&notices](const std::string& name, RecordingsFolder::Unavailable reason) {
            notices.push_back(name + " " + std::string(rawValue(reason)));
        });
    main->drain();
    EXPECT_EQ(notices, std::vector<std::string>{"Meetings missing"});
}

TEST_F(RecordingsFolderFlowTest, ALaterBuildOnAChosenFolderMovesNothing) {
    const auto chosen = chosenFolder();
    auto& built = buildThenPairOnAChosenFolder();
    built.flowMap().serverStack().startConsentAndCapture(testEnvironment());
    // Lets the first build's move finish, so the empty event list means that it had nothing to
    // report.
    background->drain();
    EXPECT_TRUE(events->events().empty()) << "nothing to move: nothing recorded";
    EXPECT_EQ(built.flowMap().serverStack().recordingStore()->rootURL(), chosen);

    rebuild(built);
    // The second build puts the move off with a count of 0. Nothing is drained before this check,
    // so the event is recorded during the rebuild itself.
    EXPECT_EQ(events->events(), std::vector<LogEvent>{LogEvent::recordingsFolderReconciled(
                                    LogEvent::ReconcileOutcome::deferredLive, 0)});
}

// A quit waits for the move of the default folder's recordings into the chosen one.
TEST_F(RecordingsFolderFlowTest, AMoveIntoTheChosenFolderIsCountedUntilItEnds) {
    auto& built = buildThenPairOnAChosenFolder();
    // Fetched before the build so that the same counter can be read while the move is queued and
    // after it has ended.
    const auto moves = built.flowMap().recordingsFolderFlow().moves();

    built.flowMap().serverStack().startConsentAndCapture(testEnvironment());
    // The move counts from the moment it is queued, not from when the worker takes it up;
    // otherwise a quit in between would not wait for it.
    EXPECT_TRUE(moves->running()) << "the move waits on the worker";
    background->drain();
    EXPECT_FALSE(moves->running());
}

// A recording a process left unfinished: its "me" channel holds two sealed boxes of seven ADTS
// frames at 8 kHz, under the given key, in the user's default recordings folder.
void strandRecording(const std::shared_ptr<RecordingKeyStore>& keys) {
    // The store is local and goes out of scope with the recording begun but never finished, which
    // is the state recovery looks for.
    RecordingStore stranded(RecordingStore::defaultRoot(), keys);
    const auto id = stranded.begin("evt-stranded", std::nullopt).id;
    for (int box = 0; box < 2; ++box) {
        std::vector<std::uint8_t> frames;
        for (int frame = 0; frame < 7; ++frame) {
            // The header is made for a 20-byte payload and exactly 20 bytes follow it, so a reader
            // can step from one frame to the next. The payload repeats the frame's number.
            const auto header = *AACEncoder::adtsHeader(20, 8000);
            frames.insert(frames.end(), header.begin(), header.end());
            frames.insert(frames.end(), 20, static_cast<std::uint8_t>(frame));
        }
        // One call for each pass of the outer loop, which is what gives the channel two separate
        // boxes.
        stranded.appendChannel(RecordingChannel::me, id, frames);
    }
}

TEST_F(RecordingsFolderFlowTest, AStrandedRecordingIsRecoveredByTheFirstBuildAloneAndSaysSoOnce) {
    const auto keys = std::make_shared<InMemoryRecordingKeyStore>();
    strandRecording(keys);
    pairKeyring();
    auto deps = dependencies();
    // The model must use the key store the recording was sealed under; with other keys its boxes
    // could not be opened.
    deps.makeKeyStore = [keys] { return keys; };
    model = std::make_unique<MenuBarModel>(std::move(deps));
    model->start();
    // A second build on the same model, there to show that recovery is not run again.
    rebuild(*model);

    EXPECT_EQ(
        logs.count("recovery: recovered=1 unuploadable=0 abandoned=0 deferred=0 lockHeldElsewhere=false"), 1);
    // Matches any recovery line whatever its counts, so a second run that found nothing would be
    // caught as well.
    EXPECT_EQ(logs.countContaining("recovery: recovered="), 1);
}

TEST_F(RecordingsFolderFlowTest, AMovedRecordingsFolderRebuildsTheStackUnlessSomethingIsLive) {
    struct Case {
        const char* name;
        bool moved;
        bool recording;
        bool uploading;
        bool rebuilt;
    };
    const std::vector<Case> cases = {
        {"folder unchanged", false, false, false, false},
        {"moved", true, false, false, true},
        {"moved while recording", true, true, false, false},
        {"moved while uploading", true, false, true, false},
    };
    for (const auto& each : cases) {
        TempDir data;
        // The default recordings folder is found through this variable, so each case works in its
        // own empty directory. The 1 replaces the value set by the case before.
        setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        // New defaults forget the folder chosen by the case before, which would otherwise make
        // "folder unchanged" start from a chosen one.
        defaults = std::make_shared<InMemoryUserDefaults>();
        buildPaired(each.recording, each.uploading);
        // Kept from before the move, since comparing them with the later pointers is how a rebuild
        // is recognized.
        const auto firstStore = model->flowMap().serverStack().recordingStore();
        const auto firstPoller = model->flowMap().polling().poller();
        if (each.moved) {
            const auto chosen = data.path() / "Chosen";
            std::filesystem::create_directories(chosen);
            folders.setFolder(chosen, {});
            chooseRecordingsFolder(chosen);
        }

        // The store and the poller must change together with the returned value: all three in the
        // "moved" case, none in the others.
        EXPECT_EQ(model->flowMap().recordingsFolderFlow().rebuildIfMoved(), each.rebuilt) << each.name;
        EXPECT_EQ(model->flowMap().serverStack().recordingStore() != firstStore, each.rebuilt) << each.name;
        EXPECT_EQ(model->flowMap().polling().poller() != firstPoller, each.rebuilt) << each.name;
        // Only the upload case writes this line; a recording in progress holds the rebuild back
        // without it.
        EXPECT_EQ(logs.count("recordings folder moved; rebuild deferred — an upload is in flight"),
                  each.uploading ? 1 : 0)
            << each.name;
        logs.clear();
        // Done while `data` is still in scope, so leftover work runs before the directory it may
        // use is removed.
        dropModel();
    }
}

TEST_F(RecordingsFolderFlowTest, AFolderMovePausesThePipelineOnlyWhenNothingIsLive) {
    struct Case {
        const char* name;
        bool recording;
        bool uploading;
        bool paused;
    };
    const std::vector<Case> cases = {
        {"idle", false, false, true},
        {"recording", true, false, false},
        {"uploading", false, true, false},
    };
    for (const auto& each : cases) {
        buildPaired(each.recording, each.uploading);

        // Returns whether the pipeline was paused, so a caller can tell a refusal. A refused pause
        // must leave the poller and the gate as they were.
        EXPECT_EQ(model->flowMap().recordingsFolderFlow().pauseForMove(), each.paused) << each.name;
        EXPECT_EQ(model->flowMap().polling().poller() == nullptr, each.paused) << each.name;
        EXPECT_EQ(model->flowMap().serverStack().notesReadyGate() == nullptr, each.paused) << each.name;
        // A pause takes away the poller and the notes gate but keeps the store, so recordings can
        // still be reached during the move.
        EXPECT_NE(model->flowMap().serverStack().recordingStore(), nullptr)
            << each.name << ": the store stays";
        dropModel();
    }
}

}  // namespace
}  // namespace ruzovired::testing
