/*
 * Runs a model over the fixture's doubles through one or two builds of its capture pipeline and
 * checks what a rebuild keeps, replaces, logs and announces. Most tests fill the keyring before
 * the model starts, so the start itself makes the first build; two start the model unpaired,
 * attach their own event log, and then start capture themselves. The evidence is indirect: the
 * factories' lists show how often a session or poller was made, and exact log lines show which
 * path ran. Work posted to the fixture's executors waits until a test drains them, so the place of
 * a drain matters.
 */
#include <mutex>

#include "app/model/ModelTestFixture.h"
#include "capture/encoding/AACEncoder.h"
#include "diagnostics/LogEvent.h"
#include "diagnostics/RuzoviredEventLog.h"
#include "notifications/notes/NotesReadyGate.h"
#include "settings/RuzoviredSettings.h"
#include "storage/RecordingStore.h"

namespace ruzovired::testing {
namespace {

// Keeps a copy of each event under a lock, so recording may happen on another thread than the one
// that reads.
class WiringEventLog final : public RuzoviredEventLog {
  public:
    void record(const LogEvent& event) override {
        const std::lock_guard guard(mutex_);
        events_.push_back(event);
    }
    // Returns a snapshot made under the lock; a list taken before a rebuild does not show the
    // events that rebuild adds.
    std::vector<LogEvent> events() const {
        const std::lock_guard guard(mutex_);
        return events_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<LogEvent> events_;
};

class MenuBarModelWiring : public ModelTestFixture {
  protected:
    // Built unpaired so that the test's event log sees every build.
    MenuBarModel& buildThenPair() {
        auto& built = build();
        built.eventLog()->attach(events);
        pairKeyring();
        return built;
    }
    // Loads, changes one field and saves, so the other settings stay as they were. It has to run
    // before the build that should see the folder.
    void chooseRecordingsFolder(const std::filesystem::path& folder) {
        auto settings = RuzoviredSettings::load(*defaults);
        settings.recordingsFolder = RecordingsFolderChoice::fromURL(folder);
        settings.save(*defaults);
    }
    // Stops before starting again, with the same environment as the first build. It drains
    // nothing, so tasks the new build posts are still queued when it returns.
    void rebuild(MenuBarModel& built) {
        built.stopCapturePipeline();
        built.startConsentAndCapture(testEnvironment());
    }

    std::shared_ptr<WiringEventLog> events = std::make_shared<WiringEventLog>();
};

TEST_F(MenuBarModelWiring, ARebuildWhileRecordingKeepsTheRunningSessionAndReplacesTheRest) {
    pairKeyring();
    auto& built = build();
    ASSERT_EQ(sessions.size(), 1u);
    // The running flag is what makes the rebuild keep the session; left false, the session would
    // be replaced, as the next test shows.
    sessions.front()->running = true;
    const auto firstStore = built.recordingStore();
    // Held across the rebuild so that the old gate can still be asked whether it closed.
    const auto firstGate = built.notesReadyGate();

    rebuild(built);

    EXPECT_EQ(logs.count("rebuild: a recording is running; its session is kept"), 1);
    EXPECT_EQ(built.recordingSession(), sessions.front());
    EXPECT_EQ(sessions.size(), 1u);
    EXPECT_NE(built.recordingStore(), firstStore);
    EXPECT_FALSE(firstGate->isOpen()) << "the old notes gate closed with the pipeline";
    EXPECT_TRUE(built.notesReadyGate()->isOpen());
    // One poller per build, whereas the session factory was called once over the same two builds.
    EXPECT_EQ(pollers->size(), 2u);
    EXPECT_EQ(logs.countContaining("recovery: recovered="), 1) << "launch recovery runs once per process";
}

TEST_F(MenuBarModelWiring, AnIdleSessionIsReplacedAtARebuild) {
    pairKeyring();
    auto& built = build();
    rebuild(built);
    EXPECT_EQ(sessions.size(), 2u);
    EXPECT_EQ(built.recordingSession(), sessions.back());
    EXPECT_EQ(logs.count("rebuild: a recording is running; its session is kept"), 0);
}

TEST_F(MenuBarModelWiring, AnUnwritableChosenFolderFallsBackAndIsAnnouncedOnceAcrossBuilds) {
    const std::filesystem::path chosen = "/media/elsewhere/Meetings";
    chooseRecordingsFolder(chosen);
    // A directory that exists but refuses writes gives the reason notWritable rather than missing.
    folders.setFolder(chosen, {.isDirectory = true, .isWritable = false});
    auto& built = buildThenPair();
    std::vector<std::string> notices;
    built.startConsentAndCapture(testEnvironment());
    built.setPlaceRecordingsFolderNotice(
        [&notices](const std::string& name, RecordingsFolder::Unavailable reason) {
            notices.push_back(name + " " + std::string(rawValue(reason)));
        });
    main->drain();
    // The second build meets the same unwritable folder. It logs and records the fallback again,
    // hence the counts of 2 below, but adds no second notice.
    rebuild(built);
    // Drained again before the check, so a repeated notice waiting on the main executor would show
    // up in the list.
    main->drain();

    EXPECT_EQ(notices, std::vector<std::string>{"Meetings notWritable"});
    EXPECT_EQ(logs.count("recordings folder: fallback to default — notWritable"), 2);
    const auto recorded = events->events();
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(),
                         LogEvent::recordingsFolderFallback(RecordingsFolder::Unavailable::notWritable)),
              2);
    EXPECT_EQ(built.recordingStore()->rootURL(), built.stateRoot()) << "recordings go to the default folder";
}

TEST_F(MenuBarModelWiring, AFallbackFoundBeforeTheNoticeHookIsAnnouncedWhenItIsInstalled) {
    const std::filesystem::path chosen = "/media/gone/Meetings";
    chooseRecordingsFolder(chosen);
    pairKeyring();
    auto& built = build();
    std::vector<std::string> notices;
    // The hook comes after the build that found the fallback, so the notice has to be held until
    // then. The folder was not given to the probe, which is why the reason is missing; the name is
    // the last part of the path.
    built.setPlaceRecordingsFolderNotice(
        [&notices](const std::string& name, RecordingsFolder::Unavailable reason) {
            notices.push_back(name + " " + std::string(rawValue(reason)));
        });
    main->drain();
    EXPECT_EQ(notices, std::vector<std::string>{"Meetings missing"});
}

TEST_F(MenuBarModelWiring, ALaterBuildOnAChosenFolderMovesNothing) {
    const auto chosen = dataHome.path() / "Chosen";
    std::filesystem::create_directories(chosen);
    chooseRecordingsFolder(chosen);
    folders.setFolder(chosen, {});
    auto& built = buildThenPair();
    built.startConsentAndCapture(testEnvironment());
    // Runs the background work of the first build, so the empty event list below covers that work
    // too.
    background->drain();
    EXPECT_TRUE(events->events().empty()) << "nothing to move: nothing recorded";
    EXPECT_EQ(built.recordingStore()->rootURL(), chosen);

    rebuild(built);
    // The background is not drained after the rebuild, so this event was recorded during the
    // rebuild itself. Comparing the whole list also proves that it is the sole event of both
    // builds.
    EXPECT_EQ(events->events(), std::vector<LogEvent>{LogEvent::recordingsFolderReconciled(
                                    LogEvent::ReconcileOutcome::deferredLive, 0)});
}

TEST_F(MenuBarModelWiring, ServerClientsThatCannotBeBuiltLeaveCaptureWithoutPolling) {
    // Set before the build because the client factory reads the flag when it is called, and then
    // throws.
    clientsFail = true;
    pairKeyring();
    auto& built = build();
    EXPECT_EQ(logs.countContaining("consent: no authorization client — "), 1);
    // The text of the thrown exception must stay out of the log; the line checked above is matched
    // by its prefix alone.
    EXPECT_FALSE(logs.contains("client refused for the test")) << "the description is private";
    EXPECT_TRUE(pollers->empty());
    EXPECT_FALSE(built.haloCallSnapshot().paired());
    EXPECT_NE(built.recordingStore(), nullptr);
    EXPECT_EQ(sessions.size(), 1u);
}

// A recording a process left unfinished: its "me" channel holds two sealed boxes of seven ADTS
// frames at 8 kHz, under the given key, in the user's default recordings folder.
void strandRecording(const std::shared_ptr<RecordingKeyStore>& keys) {
    // The store is local and goes away without the recording being finished, which leaves it
    // stranded. The default root lies in the fixture's temporary data folder, where the model's
    // first build looks for it.
    RecordingStore stranded(RecordingStore::defaultRoot(), keys);
    const auto id = stranded.begin("evt-stranded", std::nullopt).id;
    for (int box = 0; box < 2; ++box) {
        std::vector<std::uint8_t> frames;
        for (int frame = 0; frame < 7; ++frame) {
            // The header is made for the same 20 bytes of payload that follow it, so each frame's
            // stated length fits its data. The payload repeats the frame's number, 0 to 6.
            const auto header = *AACEncoder::adtsHeader(20, 8000);
            frames.insert(frames.end(), header.begin(), header.end());
            frames.insert(frames.end(), 20, static_cast<std::uint8_t>(frame));
        }
        stranded.appendChannel(RecordingChannel::me, id, frames);
    }
}

TEST_F(MenuBarModelWiring, AStrandedRecordingIsRecoveredByTheFirstBuildAloneAndSaysSoOnce) {
    const auto keys = std::make_shared<InMemoryRecordingKeyStore>();
    strandRecording(keys);
    pairKeyring();
    auto deps = dependencies();
    // The fixture's own factory makes a new, empty key store at each call. Recovery needs the key
    // the recording was sealed under, so this one hands out the same store.
    deps.makeKeyStore = [keys] { return keys; };
    model = std::make_unique<MenuBarModel>(std::move(deps));
    model->start();
    rebuild(*model);

    EXPECT_EQ(
        logs.count("recovery: recovered=1 unuploadable=0 abandoned=0 deferred=0 lockHeldElsewhere=false"), 1);
    // The full line above was logged once; this looser match also rules out a second recovery line
    // with other numbers, such as recovered=0 from the rebuild.
    EXPECT_EQ(logs.countContaining("recovery: recovered="), 1);
}

}  // namespace
}  // namespace ruzovired::testing
