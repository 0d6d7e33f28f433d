/*
 * Covers how a recording under way is stopped without the user asking. The end of a call or
 * meeting pauses the session and opens a ten-second window, which closes by an undo, by lapsing or
 * by the computer going to sleep; a failing disk skips the window and stops at once with a
 * sentence and a notice. The second fixture puts a CallEndWatcher in front of this flow and moves
 * its clocks, ticks and audio clients by hand. Stops are counted in the shared journal, and the
 * Halo's two callbacks fill `stopped` and `settled`. Work queued on the executors shows up after
 * settle().
 */
#include <thread>

#include "app/model/RecordingFlowsFixture.h"
#include "capture/doubles/FakeAudioProcessActivity.h"
#include "halo/HaloModel.h"
#include "halo/cards/classify/ClassifyCard.h"
#include "meetings/calls/CallEndWatcher.h"
#include "model/ModelFlowMap.h"
#include "model/autostop/AutoStopFlow.h"
#include "model/autostop/ModelAutoStop.h"
#include "model/notices/DesktopNotices.h"
#include "model/polling/MeetingPollingFlow.h"
#include "model/services/ServerStack.h"
#include "storage/RecordingStore.h"
#include "support/BundleIdentifier.h"
#include "support/doubles/ManualClock.h"

namespace ruzovired::testing {
namespace {

// The model's auto-stop over the production flows: a fake session the test pauses and stops, the
// real store, and the undo window on hand-run timers.
class AutoStopFlowTest : public RecordingFlowsFixture {
  protected:
    // A recording under way whose stop seals it in the store, unless `sealed` is false.
    Uuid recording(MenuBarModel& built, const std::string& meetingId, bool sealed = true) {
        // The session must carry the stored item's id: a pending stop names it, and without a
        // current item an end is ignored.
        const Uuid item = storedRecording(built, meetingId);
        session().currentItemId = item;
        session().running = true;
        // The hook holds its own copy of the id, so it seals the recording it was made for even if
        // the session's current item changes before the stop. Without it the item stays unsealed,
        // and the stop settles as not kept.
        if (sealed)
            session().onStop = [&built, item] {
                built.flowMap().serverStack().recordingStore()->finalize(item, 60);
            };
        built.setRecordingMeetingId(meetingId);
        // The first callback reports a window that opens, the second how it closed. They only
        // collect, so a case that wants the note on the Halo has to show it itself. Neither list
        // is emptied by a second call.
        built.halo().setOnRecordingAutoStopped(
            [this](const RecordingAutoStop& stop) { stopped.push_back(stop); });
        built.halo().setOnAutoStopSettled(
            [this](const RecordingAutoStop&, const AutoStopOutcome& outcome) { settled.push_back(outcome); });
        return item;
    }
    // Counts whole journal lines, so the reason must match in full. Lines stay until the journal
    // is cleared, and repeated stops for one reason add up.
    std::size_t stops(const std::string& reason) const {
        return static_cast<std::size_t>(
            std::count(journal->begin(), journal->end(), "session stop " + reason));
    }
    std::vector<RecordingAutoStop> stopped;
    std::vector<AutoStopOutcome> settled;
};

TEST_F(AutoStopFlowTest, AFlowWithoutItsExecutorsClockOperationsOrWatcherFactoryIsNeverBuilt) {
    using Dependencies = AutoStopFlow::Dependencies;
    struct Case {
        const char* name;
        void (*drop)(Dependencies&);
    };
    // Each row empties one member of an otherwise complete set, so the exception can be put down
    // to that member. The timer and the health runtime are not in the table, and nothing is
    // claimed about them.
    const std::vector<Case> cases{
        {"no main executor", [](Dependencies& deps) { deps.mainExecutor = nullptr; }},
        {"no background executor", [](Dependencies& deps) { deps.background = nullptr; }},
        {"no clock", [](Dependencies& deps) { deps.now = nullptr; }},
        {"no model operations", [](Dependencies& deps) { deps.flows = nullptr; }},
        {"no watcher factory", [](Dependencies& deps) { deps.makeCallEndWatcher = nullptr; }},
    };
    auto& built = buildFlows(false);
    ModelAutoStop view(built);
    for (const auto& c : cases) {
        // Built anew for each row, because the row before emptied one member and moved the rest
        // away.
        Dependencies deps{
            .mainExecutor = main,
            .background = background,
            .now = [this] { return clockNow; },
            .flows = productionFlows(),
            .scheduleAfter = timers.schedule(),
            .healthRuntime = health,
            .makeCallEndWatcher =
                [](std::function<std::optional<double>()>) { return std::shared_ptr<CallEndWatcher>(); }};
        c.drop(deps);
        EXPECT_THROW((AutoStopFlow{std::move(deps), view}), std::invalid_argument) << c.name;
    }
}

TEST_F(AutoStopFlowTest, ACallEndPausesForTenSecondsAndAnUndoAtFiveResumesTheSameRecording) {
    auto& built = buildFlows();
    const Uuid item = recording(built, "m-1");

    built.flowMap().autoStop().callDidEnd();

    ASSERT_TRUE(built.pendingAutoStop());
    EXPECT_EQ(built.pendingAutoStop()->reason, AutoStopReason::callEnded);
    EXPECT_EQ(built.pendingAutoStop()->itemId, item);
    EXPECT_TRUE(session().paused);
    // Paused at 0, so the window closes at 0 + 10.
    EXPECT_EQ(built.pendingAutoStopDeadline(), at(10));
    ASSERT_EQ(stopped.size(), 1u) << "the Halo is told to show its note";
    // The callback above only collected the stop, so the test shows the note by hand. The note
    // then takes the deadline already published by the flow.
    built.halo().showHaloAutoStopNote(stopped[0]);
    ASSERT_TRUE(built.haloSurface() && built.haloSurface()->get<HaloAutoStopNote>());
    EXPECT_EQ(built.haloSurface()->get<HaloAutoStopNote>()->deadline, at(10));

    timers.advance(5);
    EXPECT_TRUE(built.halo().undoAutoStopFromHalo());

    EXPECT_FALSE(session().paused);
    // The undo resumes the paused session: the same item goes on, and no new recording is begun.
    EXPECT_EQ(session().currentItemId, item);
    EXPECT_FALSE(built.pendingAutoStop());
    EXPECT_FALSE(built.pendingAutoStopDeadline());
    EXPECT_EQ(settled, std::vector<AutoStopOutcome>{AutoStopOutcome::undone()});
    // This brings the time to 5 + 10 = 15, past the old deadline of 10. A timer left running would
    // have stopped the resumed recording.
    timers.advance(10);
    EXPECT_EQ(stops("callEnded"), 0u) << "the cancelled lapse never stops it";
    EXPECT_FALSE(built.halo().undoAutoStopFromHalo()) << "nothing left to undo";
}

TEST_F(AutoStopFlowTest, TheNoteNamesTheApplicationThatHeldTheCall) {
    auto source = std::make_shared<FakeAudioProcessActivity>();
    source->setInput({"zoom"});
    auto ticker = std::make_shared<ManualHealthTickScheduler>();
    // The watcher gets no bundle identifier and a silence reading that gives no value; neither
    // matters here, as the end is reported by hand and the watcher just supplies the name.
    auto watcher = std::make_shared<CallEndWatcher>(source, std::make_shared<ManualCaptureClock>(0), ticker,
                                                    std::nullopt, [] { return std::nullopt; });
    health->setCallEndWatcher(watcher);
    watcher->start();
    // One tick is needed for the watcher to notice the held input. The flow later finds it through
    // the health runtime and turns "zoom" into the name "Zoom".
    ticker->fire();
    auto& built = buildFlows();
    recording(built, "m-1");

    built.flowMap().autoStop().callDidEnd();

    ASSERT_TRUE(built.pendingAutoStop());
    EXPECT_EQ(built.pendingAutoStop()->callAppName, "Zoom");
    EXPECT_EQ(built.pendingAutoStop()->meetingExternalId, "m-1");
}

TEST_F(AutoStopFlowTest, AWindowThatLapsesStopsForTheCallEndAndSettlesAsKept) {
    auto& built = buildFlows();
    recording(built, "m-1");
    built.flowMap().autoStop().callDidEnd();

    // Just short of ten seconds the window is still open; the remaining 0.1 s closes it.
    timers.advance(9.9);
    EXPECT_EQ(stops("callEnded"), 0u);
    timers.advance(0.1);
    settle();

    EXPECT_EQ(stops("callEnded"), 1u);
    // Kept, because the stop hook sealed the item in the store.
    EXPECT_EQ(settled, std::vector<AutoStopOutcome>{AutoStopOutcome::finalized(true)});
    EXPECT_FALSE(built.pendingAutoStop());
    EXPECT_FALSE(built.recordingMeetingId());
}

TEST_F(AutoStopFlowTest, SleepThreeSecondsIntoTheWindowSettlesAtOnceAndTheLapseFindsNothing) {
    auto& built = buildFlows();
    // Unsealed on purpose, so the outcome has to be finalized(false): the result follows what the
    // store holds and not the mere fact that the session stopped.
    recording(built, "m-1", false);
    // The reason meetingOver appears in the journal as "meetingEnded", which is the text counted
    // below.
    built.flowMap().autoStop().autoStop(AutoStopReason::meetingOver);
    timers.advance(3);

    built.flowMap().polling().systemWillSleep();
    settle();

    EXPECT_EQ(stops("meetingEnded"), 1u);
    EXPECT_EQ(settled, std::vector<AutoStopOutcome>{AutoStopOutcome::finalized(false)});
    // Now at 13 s, past the deadline of 10. A second outcome would mean that the lapse had settled
    // the same stop again.
    timers.advance(10);
    EXPECT_EQ(settled.size(), 1u);
}

TEST_F(AutoStopFlowTest, CallEndsThatChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(MenuBarModel&, FakeCaptureSession&)> arrange;
    };
    const std::vector<Case> cases = {
        {"stop at meeting end is off",
         [](MenuBarModel& m, FakeCaptureSession&) {
             RuzoviredSettings settings;
             settings.stopAtMeetingEnd = false;
             m.settingsDidChange(settings);
         }},
        {"no recording item", [](MenuBarModel&, FakeCaptureSession& s) { s.currentItemId.reset(); }},
        {"the user paused", [](MenuBarModel&, FakeCaptureSession& s) { s.paused = true; }},
    };
    auto& built = buildFlows();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back the current item, which the second row removes. The two lines after it undo
        // the switched-off setting and the pause, so each row differs from a normal recording in
        // one respect.
        recording(built, "m-1");
        built.settingsDidChange(RuzoviredSettings{});
        session().paused = false;
        c.arrange(built, session());
        // Measured after the arrangement, so that what the arrangement writes is not taken for an
        // effect of the call end.
        const auto before = journal->size();
        built.flowMap().autoStop().callDidEnd();
        EXPECT_FALSE(built.pendingAutoStop());
        EXPECT_EQ(journal->size(), before);
        // With no timer waiting, no later lapse can stop the recording either.
        EXPECT_EQ(timers.pending(), 0u);
    }
}

TEST_F(AutoStopFlowTest, ASecondEndWhileAWindowIsOpenKeepsTheFirstWindow) {
    auto& built = buildFlows();
    recording(built, "m-1");
    built.flowMap().autoStop().autoStop(AutoStopReason::meetingOver);
    const auto deadline = built.pendingAutoStopDeadline();
    // At 4 s a new window would end at 14. The unchanged deadline of 10 shows that the second end
    // did not restart it.
    advanceClock(4);

    built.flowMap().autoStop().callDidEnd();

    EXPECT_EQ(built.pendingAutoStop()->reason, AutoStopReason::meetingOver);
    EXPECT_EQ(built.pendingAutoStopDeadline(), deadline);
    EXPECT_EQ(stopped.size(), 1u);
}

TEST_F(AutoStopFlowTest, EndingTheNoteKeepsAStandingSentenceAndHandsTheHaloToAWaitingCard) {
    auto& built = buildFlows();
    const RecordingAutoStop stop{AutoStopReason::callEnded, Uuid::random(), "m-1", std::nullopt};
    built.halo().showHaloAutoStopNote(stop);
    EXPECT_EQ(built.haloSurface()->get<HaloAutoStopNote>()->deadline, at(10))
        << "no deadline published yet: now plus ten seconds";
    // Set before the note ends, to show that the sentence about an unsaved recording does not
    // replace one already standing.
    built.setLastError("an earlier sentence");
    auto card = std::make_shared<ClassifyCard>(ClassifyCard::Fields{.externalId = "adhoc-1"});
    // The card waits while the note holds the Halo, and is shown once the note ends.
    built.setPendingClassification(card);

    built.halo().endHaloAutoStopNote(false);

    EXPECT_EQ(built.lastError(), "an earlier sentence");
    ASSERT_TRUE(built.haloSurface() && built.haloSurface()->get<HaloClassify>());
    EXPECT_EQ(built.haloSurface()->get<HaloClassify>()->card, card);

    // With no sentence standing, the same call now writes its own. The Halo already shows the
    // classify card, so this time there is no note to take away.
    built.setLastError(std::nullopt);
    built.halo().endHaloAutoStopNote(false);
    EXPECT_EQ(built.lastError(), "Recording stopped, but the recording could not be saved.");
    EXPECT_TRUE(built.haloSurface()->get<HaloClassify>()) << "another surface is left alone";
}

TEST_F(AutoStopFlowTest, WriteFailuresStopAtOnceWithTheirSentenceAndNotice) {
    struct Case {
        const char* name;
        WriteStopReason reason;
        bool sealed;
        const char* sentence;
        const char* stopReason;
    };
    const std::vector<Case> cases = {
        {"disk full, kept", WriteStopReason::diskFull, true,
         "Recording stopped \u2014 your disk is full. The audio so far was kept.", "diskFull"},
        {"disk full, not saved", WriteStopReason::diskFull, false,
         "Recording stopped \u2014 your disk is full, and the recording could not be saved.", "diskFull"},
        {"write failures, kept", WriteStopReason::repeatedWriteFailures, true,
         "Recording stopped \u2014 Orvik couldn't save audio to disk. The audio so far was kept.",
         "writeFailures"},
        {"write failures, not saved", WriteStopReason::repeatedWriteFailures, false,
         "Recording stopped \u2014 Orvik couldn't save audio to disk, and the recording could not be saved.",
         "writeFailures"},
    };
    auto& built = buildFlows();
    std::vector<std::pair<WriteStopReason, bool>> notices;
    NotificationHooks hooks;
    // `kept` tells the notice whether the audio was saved, and must agree with the sentence: true
    // for the sealed rows, false for the others.
    hooks.placeWriteFailureStopNotice = [&](WriteStopReason reason, bool kept) {
        notices.emplace_back(reason, kept);
    };
    built.flowMap().desktopNotices().start(hooks);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notices.clear();
        recording(built, "m-1", c.sealed);

        // No timer is advanced in this test: a write failure opens no undo window, and settling
        // alone brings the stop through.
        built.flowMap().autoStop().stopForWriteFailure(c.reason);
        settle();

        EXPECT_EQ(built.lastError(), c.sentence);
        EXPECT_EQ(stops(c.stopReason), 1u);
        // Two rows share each stop reason, so without this the second of a pair would count 2.
        journal->clear();
        EXPECT_EQ(notices, (std::vector<std::pair<WriteStopReason, bool>>{{c.reason, c.sealed}}));
    }
    // The last row's recording has ended and its one notice is still in the list. The size
    // therefore stays 1 if this signal is dropped, and would be 2 if it were handled.
    built.flowMap().autoStop().stopForWriteFailure(WriteStopReason::diskFull);
    settle();
    EXPECT_TRUE(notices.size() == 1u) << "a signal after the recording ended is dropped";
}

TEST_F(AutoStopFlowTest, AFolderThatWentAwayIsNamedInTheSentenceAndTheNotice) {
    auto& built = buildFlows();
    std::vector<std::string> notices;
    NotificationHooks hooks;
    hooks.placeStorageUnavailableStopNotice = [&](const std::string& folder) { notices.push_back(folder); };
    built.flowMap().desktopNotices().start(hooks);
    recording(built, "m-1");

    built.flowMap().autoStop().stopForWriteFailure(WriteStopReason::storageUnavailable);
    settle();

    // The last part of the store's root path, not the whole path, is what both the sentence and
    // the notice name.
    const std::string folder = built.flowMap().serverStack().recordingStore()->rootURL().filename().string();
    EXPECT_EQ(built.lastError(),
              "Recording stopped: " + folder +
                  " is no longer available. Everything up to the last few seconds is saved there.");
    EXPECT_EQ(notices, std::vector<std::string>{folder});
    EXPECT_EQ(stops("storageUnavailable"), 1u);
}

// The watcher the model installs, over a hand-set list of the sound server's clients and hand-fired
// ticks; the call audio's silence comes from the health runtime's own monitor.
class AutoStopCallEndWatching : public AutoStopFlowTest {
  protected:
    // Replaced in the constructor, before a case calls buildFlows(), so that the model is built
    // with this health runtime and this factory.
    AutoStopCallEndWatching() {
        health = std::make_shared<RecordingHealthRuntime>(nullptr, healthClock, healthTicks, 0.1);
        makeCallEndWatcher = [this](std::function<std::optional<double>()> themSilentSeconds) {
            // Counts what the model asks for; a watcher that a test makes itself does not go
            // through here.
            ++watchersBuilt;
            // The silence reading comes from the model and is handed on uncalled, so the watcher
            // asks for the current value whenever it needs one.
            return std::make_shared<CallEndWatcher>(
                sources, callClock, callTicks, std::string(kBundleIdentifier), std::move(themSilentSeconds));
        };
    }
    // Both clocks at `seconds`; the call audio heard as silent from then on.
    void silentAt(double seconds) {
        // The clocks move first, so that the levels and the tick after them fall at the new time.
        // The tick lets the health monitor take in the submitted silence.
        healthClock->setT(seconds);
        callClock->setT(seconds);
        health->submitLevels(0, 0, true);
        healthTicks->fire();
    }
    // A recording under way whose Zoom call was released 60 s ago into silence: the watcher's next
    // tick ends the call.
    void callReleasedAMinuteAgo() {
        // At 0 a tick sees Zoom holding the input; at 5 another client has taken its place and a
        // tick sees the release; at 65 the clocks stand 60 s later, but the call tick is left to
        // the caller. Leaving out one of the first two ticks would hide the call or the moment it
        // was released.
        health->sessionDidStart(std::nullopt, false);
        sources->setInput({"zoom"});
        silentAt(0);
        callTicks->fire();
        sources->setInput({"org.example.player"});
        silentAt(5);
        callTicks->fire();
        silentAt(65);
    }
    std::shared_ptr<ManualHealthClock> healthClock = std::make_shared<ManualHealthClock>(0);
    std::shared_ptr<ManualHealthTickScheduler> healthTicks = std::make_shared<ManualHealthTickScheduler>();
    std::shared_ptr<FakeAudioProcessActivity> sources = std::make_shared<FakeAudioProcessActivity>();
    std::shared_ptr<ManualCaptureClock> callClock = std::make_shared<ManualCaptureClock>(0);
    std::shared_ptr<ManualHealthTickScheduler> callTicks = std::make_shared<ManualHealthTickScheduler>();
    int watchersBuilt = 0;
};

TEST_F(AutoStopCallEndWatching, ACallThatEndsDuringTheRecordingPausesItOnTheMainThread) {
    auto& built = buildFlows();
    model->flows().startCallEndWatching();
    const Uuid item = recording(built, "m-1");
    callReleasedAMinuteAgo();
    ASSERT_TRUE(callTicks->isRunning()) << "the recording's start starts the watcher";
    // Fired from another thread, as a watcher's queue would do it. Joining before the checks keeps
    // them from racing with the tick.
    std::thread watcherQueue([this] { callTicks->fire(); });
    watcherQueue.join();
    EXPECT_FALSE(built.pendingAutoStop()) << "the watcher's queue never touches the model";
    EXPECT_FALSE(session().paused);

    // Runs the work the tick left for the main executor; the pause happens here.
    settle();

    ASSERT_TRUE(built.pendingAutoStop());
    EXPECT_EQ(built.pendingAutoStop()->reason, AutoStopReason::callEnded);
    EXPECT_EQ(built.pendingAutoStop()->itemId, item);
    EXPECT_EQ(built.pendingAutoStop()->callAppName, "Zoom");
    EXPECT_TRUE(session().paused);
    EXPECT_EQ(stopped.size(), 1u);
}

TEST_F(AutoStopCallEndWatching, ACallStillHeldOrNeverSeenEndsNothing) {
    struct Case {
        const char* name;
        std::set<std::string> first;
        std::set<std::string> later;
    };
    // An end needs both a call that was seen and its release. The first row lacks the release; in
    // the second the player holds the input without counting as a call.
    const std::vector<Case> cases = {
        {"the call is still held", {"zoom"}, {"zoom"}},
        {"no call was ever held", {"org.example.player"}, {"org.example.player"}},
    };
    auto& built = buildFlows();
    model->flows().startCallEndWatching();
    recording(built, "m-1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the watching afresh for each row, paired with the session end at the bottom, so
        // that a call seen in one row is not remembered in the next.
        health->sessionDidStart(std::nullopt, false);
        sources->setInput(c.first);
        silentAt(0);
        callTicks->fire();
        sources->setInput(c.later);
        // The last tick comes 120 s after the one at 5, twice the minute after which a released
        // call ends, so a late end would show as well.
        for (const double at : {5.0, 65.0, 125.0}) {
            silentAt(at);
            callTicks->fire();
        }
        // A wrongly reported end would still be queued, so it has to be let through before the
        // check.
        settle();
        EXPECT_FALSE(built.pendingAutoStop());
        health->sessionDidEnd();
    }
}

TEST_F(AutoStopCallEndWatching, TheModelBuildsOneWatcherAndKeepsOneAlreadyThere) {
    auto& built = buildFlows();
    model->flows().startCallEndWatching();
    const auto first = health->callEndWatcher();
    model->flows().startCallEndWatching();
    EXPECT_EQ(watchersBuilt, 1);
    EXPECT_EQ(health->callEndWatcher(), first);

    // A watcher put there by someone else, under which the model's own request must build nothing:
    // the count stays at 1 and this one remains in place.
    auto held = std::make_shared<CallEndWatcher>(sources, callClock, callTicks, std::nullopt,
                                                 [] { return std::nullopt; });
    health->setCallEndWatcher(held);
    built.flowMap().autoStop().startCallEndWatching();
    EXPECT_EQ(watchersBuilt, 1);
    EXPECT_EQ(health->callEndWatcher(), held);
}

TEST_F(AutoStopCallEndWatching, AnEndThatArrivesAfterTheModelIsGoneChangesNothing) {
    auto& built = buildFlows();
    model->flows().startCallEndWatching();
    recording(built, "m-1");
    callReleasedAMinuteAgo();
    // Fired on the test's own thread and not settled, so the end is still waiting in the queue
    // when the model goes.
    callTicks->fire();

    // From here `built` refers to a destroyed model, so the check below reads the fixture's own
    // list. The queued end has to notice that its model is gone when settle() runs it.
    model.reset();
    settle();

    EXPECT_TRUE(stopped.empty());
}

}  // namespace
}  // namespace ruzovired::testing
