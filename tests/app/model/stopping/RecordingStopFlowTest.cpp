/*
 * Checks what happens between asking a recording to stop and the moment its audio is sealed, kept
 * or deleted, by driving a built model against a scripted session and server. Each scenario that
 * stops a recording first stages one by hand, then requests a stop through the model, the halo or
 * the health hooks. The stop work sits in queues until the test drains them, so a test can look at
 * the state before the seal, after the seal and after the follow-up requests have gone out. Owed
 * work is checked by opening stores on the state files, and call order through the journal and the
 * server's request list.
 */
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/model/RecordingFlowsFixture.h"
#include "consent/AdhocOwedStore.h"
#include "consent/DiscardMarkOwedStore.h"
#include "consent/RevocationOwedStore.h"
#include "halo/HaloModel.h"
#include "model/ModelFlowMap.h"
#include "model/folder/RecordingsFolderFlow.h"
#include "model/health/RecordingHealthHooks.h"
#include "model/owed/OwedRequests.h"
#include "model/recording/RecordingStart.h"
#include "model/services/ServerStack.h"
#include "model/stopping/ModelRecordingStop.h"
#include "model/stopping/RecordingStopFlow.h"
#include "notifications/decisions/MeetingDecisionStore.h"
#include "storage/RecordingStore.h"

namespace ruzovired::testing {
namespace {

// The tests stage calendar and ad hoc recordings through the same helper, so this id alone sends a
// stop or discard down the ad hoc path, while ids such as "m-1" take the calendar one.
constexpr const char* stopAdhocId = "adhoc-0e4b6a1c-1111-4222-8333-444455556666";
constexpr const char* stopDiscardPath = "/api/ruzovired/recording-authorization/discard";
constexpr const char* stopRevokePath = "/api/ruzovired/recording-authorization/revoke";

class RecordingStopFlowTest : public RecordingFlowsFixture {
  protected:
    // A recording the session is writing for the meeting.
    Uuid recording(MenuBarModel& built, const std::string& meetingId) {
        // No start runs here, so the session and the model are brought into agreement by hand: the
        // stored item becomes the session's current one and both sides see a recording in progress
        // for the same meeting.
        const Uuid item = storedRecording(built, meetingId);
        session().currentItemId = item;
        session().running = true;
        built.setRecordingMeetingId(meetingId);
        return item;
    }
    // Tests open a store of their own on this path, so they see what the flow left in the file and
    // not what it holds in memory.
    std::filesystem::path stateFile(MenuBarModel& built, const char* name) {
        return built.flowMap().recordingsFolderFlow().stateRoot() / name;
    }
    // The session's stop on its worker, then the model's resumption on the main thread.
    void sealOnWorker() {
        // The order matters: the worker's part queues the resumption, so draining the main
        // executor first would find nothing to run and leave the stop under way.
        background->drain();
        main->drain();
    }
};

TEST_F(RecordingStopFlowTest, AStopClearsTheMeetingAndHandsTheRecordingToOneElection) {
    auto& built = buildFlows();
    recording(built, "m-1");
    // An error is planted so that the later check proves the stop clears it; without it, an empty
    // error would prove nothing.
    built.setLastError("an earlier sentence");

    built.stopRecording(CaptureStopReason::requested);
    EXPECT_TRUE(built.flowMap().recordingStop().underWay());
    EXPECT_EQ(built.recordingMeetingId(), "m-1") << "nothing changes before the recording is sealed";
    sealOnWorker();

    EXPECT_FALSE(built.flowMap().recordingStop().underWay());
    EXPECT_EQ(std::count(journal->begin(), journal->end(), "session stop requested"), 1);
    EXPECT_FALSE(built.recordingMeetingId());
    EXPECT_FALSE(built.lastError());
    // The election is still pending after the seal, so its one entry has to be counted before
    // settle() runs it and the list empties.
    EXPECT_EQ(built.flowMap().owedRequests().tasks().size(), 1u);
    settle();
    EXPECT_TRUE(built.flowMap().owedRequests().tasks().empty()) << "the election's entry removes itself";
}

TEST_F(RecordingStopFlowTest, AFlowWithoutItsExecutorsOrItsClockIsNeverBuilt) {
    using Dependencies = RecordingStopFlow::Dependencies;
    struct Case {
        const char* name;
        void (*drop)(Dependencies&);
    };
    const std::vector<Case> cases{
        {"no main executor", [](Dependencies& deps) { deps.mainExecutor = nullptr; }},
        {"no background executor", [](Dependencies& deps) { deps.background = nullptr; }},
        {"no clock", [](Dependencies& deps) { deps.now = nullptr; }},
    };
    auto& built = buildFlows(false);
    ModelRecordingStop view(built);
    for (const auto& c : cases) {
        // Built afresh for each case, because a case nulls one member and the constructor then
        // takes the rest by move.
        Dependencies deps{main, background, [this] { return clockNow; }, health};
        c.drop(deps);
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_THROW((RecordingStopFlow{std::move(deps), view}), std::invalid_argument) << c.name;
    }
}

// The quit waits on its own thread for the count of stops under way; a seal that ends after the
// model is gone must still bring it to zero, or the quit would wait forever.
TEST_F(RecordingStopFlowTest, ASealThatEndsAfterTheModelIsGoneStillLetsTheQuitGoOn) {
    auto& built = buildFlows();
    recording(built, "m-1");
    // Fetched while the model exists and held separately, since the flow cannot be asked for it
    // once the model is destroyed.
    const auto stops = built.flowMap().recordingStop().stopsUnderWay();
    built.stopRecording(CaptureStopReason::requested);

    // From here on the reference built dangles, so the rest of the test may use just the count and
    // the fixture's own members.
    model.reset();
    sealOnWorker();

    // This blocks until the count is zero, so a regression shows up as a hanging test and not as a
    // failed expectation.
    stops->waitUntilNone();
    EXPECT_EQ(std::count(journal->begin(), journal->end(), "session stop requested"), 1);
}

TEST_F(RecordingStopFlowTest, AStopThatFailsBeforeTheRecordingWasSealedSaysSo) {
    auto& built = buildFlows();
    recording(built, "m-1");
    // The exception's text appears in neither expectation: the user gets a fixed sentence, and the
    // log line is matched up to its dash.
    session().stopError = std::make_exception_ptr(std::runtime_error("seal failed"));

    built.stopRecording(CaptureStopReason::requested);
    sealOnWorker();

    EXPECT_EQ(built.lastError(), "Recording stopped, but the recording could not be saved.");
    EXPECT_EQ(logs.countContaining("capture: stop threw \u2014 "), 1);
}

TEST_F(RecordingStopFlowTest, AnAdhocStopOwesTheCloseAndSendsItForThatMeetingOnly) {
    server.script("PATCH", adhocPath, LoopbackAnswer::json(200, "{}"));
    auto& built = buildFlows();
    recording(built, stopAdhocId);

    built.stopRecording(CaptureStopReason::requested);
    sealOnWorker();

    // Read between the seal and settle(), when the close is already owed but the server has not
    // yet taken it. The same store is asked again afterwards to show the record is gone.
    const AdhocOwedStore owed(stateFile(built, "adhoc-owed.json"));
    // An assertion and not an expectation, because the next line dereferences the record.
    ASSERT_TRUE(owed.record(stopAdhocId));
    EXPECT_EQ(owed.record(stopAdhocId)->action, AdhocOwedAction::close);
    settle();
    EXPECT_EQ(requests("PATCH", adhocPath), 1u);
    EXPECT_FALSE(owed.record(stopAdhocId)) << "settled once the server took it";
    EXPECT_FALSE(built.lastError());
}

TEST_F(RecordingStopFlowTest, WhileTheRecordingSealsAnotherStopIsIgnoredAndANewStartWaitsForTheSeal) {
    auto& built = buildFlows();
    const Uuid item = recording(built, "m-1");
    // The second recording gets an id of its own, so the later lookup of item can concern only the
    // first one.
    session().nextItemId = Uuid::random();

    built.stopRecording(CaptureStopReason::requested);
    built.stopRecording(CaptureStopReason::killSwitch);
    // A discard arriving this late must not turn a stop that keeps the audio into one that deletes
    // it; the store lookup at the end checks that.
    built.halo().stopAndDiscardRecording();
    EXPECT_FALSE(built.flowMap().recordingStart().busyRecordingRefusal(meeting("m-2", 0)))
        << "the stopping recording is over";
    // The start is accepted but held back. It reaches the session during settle(), after the seal,
    // which is why started is empty on the next line and holds "m-2" later.
    built.flowMap().recordingStart().startRecording(meeting("m-2", 0));
    EXPECT_TRUE(session().started.empty()) << "the session takes no start before the seal";
    settle();

    EXPECT_EQ(session().started, std::vector<std::string>{"m-2"});
    EXPECT_EQ(std::count(journal->begin(), journal->end(), "session stop requested"), 1);
    EXPECT_EQ(std::count(journal->begin(), journal->end(), "session stop killSwitch"), 0);
    EXPECT_EQ(std::count(journal->begin(), journal->end(), "session stop discarded"), 0);
    EXPECT_NO_THROW(built.flowMap().serverStack().recordingStore()->item(item))
        << "the kept recording was not discarded";
    EXPECT_EQ(built.recordingMeetingId(), "m-2");
}

TEST_F(RecordingStopFlowTest, TheRunawayStopJudgesTheAudioOnlyOnceTheSessionHasSealedIt) {
    auto& built = buildFlows();
    const Uuid item = recording(built, "m-1");
    // The length is written from inside the session's stop, so a judgement made any earlier would
    // miss it. 28'800 seconds is 8 × 3600, the 8 hours named in the expected sentence.
    session().onStop = [&] { built.flowMap().serverStack().recordingStore()->finalize(item, 28'800); };

    built.flowMap().healthHooks().autoStopRunaway();
    EXPECT_FALSE(built.lastError());
    sealOnWorker();

    EXPECT_EQ(built.lastError(), "Recording stopped automatically after 8 hours \u2014 the audio was kept.");
}

TEST_F(RecordingStopFlowTest, ACalendarDiscardOwesTheMarkBeforeCaptureEndsThenSkipsAndDeletes) {
    server.script("POST", stopDiscardPath, LoopbackAnswer::json(200, "{}"));
    auto& built = buildFlows();
    const Uuid item = recording(built, "m-1");
    bool markOwedAtStop = false;
    // The file is sampled while the session is stopping, because the end state could not show
    // whether the mark was written before or after capture ended.
    session().onStop = [&] {
        markOwedAtStop =
            DiscardMarkOwedStore(stateFile(built, "discard-mark-owed.json")).record("m-1").has_value();
    };

    built.halo().stopAndDiscardRecording();
    settle();

    EXPECT_TRUE(markOwedAtStop);
    EXPECT_EQ(std::count(journal->begin(), journal->end(), "session stop discarded"), 1);
    EXPECT_EQ(built.flowMap().serverStack().consentStore()->decision("m-1")->outcome, ConsentOutcome::skip);
    EXPECT_EQ(MeetingDecisionStore(built.meetingDecisionsURL()).skipped(clockNow),
              std::set<std::string>{"m-1"})
        << "the meeting's notifications are settled as skipped";
    EXPECT_ANY_THROW(built.flowMap().serverStack().recordingStore()->item(item)) << "the audio is gone";
    EXPECT_EQ(requests("POST", stopDiscardPath), 1u);
    EXPECT_FALSE(built.recordingMeetingId());
}

TEST_F(RecordingStopFlowTest, AnAdhocDiscardOwesTheRevocationBeforeCaptureEnds) {
    server.script("POST", stopRevokePath,
                  LoopbackAnswer::json(200, R"({"revokedAt":"2025-03-14T10:00:00Z"})"));
    server.script("PATCH", adhocPath, LoopbackAnswer::json(200, "{}"));
    auto& built = buildFlows();
    recording(built, stopAdhocId);
    bool revocationOwedAtStop = false;
    session().onStop = [&] {
        revocationOwedAtStop =
            RevocationOwedStore(stateFile(built, "revocation-owed.json")).record(stopAdhocId).has_value();
    };

    built.halo().stopAndDiscardRecording();
    settle();

    EXPECT_TRUE(revocationOwedAtStop);
    // A missing decision passes as well as one with another outcome; what must not remain is
    // consent to record.
    EXPECT_FALSE(built.flowMap().serverStack().consentStore()->decision(stopAdhocId) &&
                 built.flowMap().serverStack().consentStore()->decision(stopAdhocId)->outcome ==
                     ConsentOutcome::record);
    EXPECT_EQ(requests("PATCH", adhocPath), 1u) << "the meeting is cancelled";
}

TEST_F(RecordingStopFlowTest, AnAdhocDiscardRevokesTheAuthorizationBeforeItCancelsTheMeeting) {
    server.script("POST", stopRevokePath,
                  LoopbackAnswer::json(200, R"({"revokedAt":"2025-03-14T10:00:00Z"})"));
    server.script("PATCH", adhocPath, LoopbackAnswer::json(200, "{}"));
    auto& built = buildFlows();
    recording(built, stopAdhocId);

    built.halo().stopAndDiscardRecording();
    settle();

    std::vector<std::string> sent;
    // Other requests are filtered out, so the comparison covers just the relative order of the
    // revocation and the cancellation.
    for (const auto& request : server.requests())
        if (request.path() == stopRevokePath || request.path() == adhocPath)
            sent.push_back(request.method + " " + request.path());
    EXPECT_EQ(sent, (std::vector<std::string>{std::string("POST ") + stopRevokePath,
                                              std::string("PATCH ") + adhocPath}));
    // This takes the last request of all, unfiltered, so the test also relies on nothing being
    // sent after the cancellation.
    const auto cancel = server.requests().back();
    EXPECT_EQ(nlohmann::json::parse(cancel.body)["cancel"], true);
    EXPECT_FALSE(RevocationOwedStore(stateFile(built, "revocation-owed.json")).record(stopAdhocId))
        << "the revocation that went out is no longer owed";
}

TEST_F(RecordingStopFlowTest, WithoutADrainADiscardLogsWhatCannotBeOwedAndStillDeletesTheAudio) {
    const struct {
        const char* name;
        const char* meetingId;
        const char* line;
    } cases[] = {
        {"calendar", "m-1", "discard-mark-owed: no owed drain \u2014 the calendar discard mark is not sent"},
        {"ad hoc", stopAdhocId,
         "revocation-owed: no owed drain \u2014 the discard revoke cannot be owed durably and is sent once "
         "only"},
    };
    auto& built = buildFlows();
    // Removing the client before any stop is what leaves the flow without a drain for owed work.
    built.flowMap().serverStack().setAdhocClient(nullptr);
    // Both cases run on one model, so each must settle before the next recording is staged. The
    // two log lines differ, so each is still counted once.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Uuid item = recording(built, c.meetingId);

        built.halo().stopAndDiscardRecording();
        settle();

        EXPECT_EQ(logs.countContaining(c.line), 1);
        EXPECT_ANY_THROW(built.flowMap().serverStack().recordingStore()->item(item));
    }
    // The calendar mark is dropped altogether. The ad hoc revocation is different, as its log line
    // speaks of a single send, so no count is expected for it here.
    EXPECT_EQ(requests("POST", stopDiscardPath), 0u);
}

}  // namespace
}  // namespace ruzovired::testing
