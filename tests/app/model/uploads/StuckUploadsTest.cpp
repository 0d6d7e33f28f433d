/*
 * Checks how stuck uploads are listed, announced and retried, against a model whose flows run on
 * the fixture's executors and server. A test builds the model with buildFlows, stores a given-up
 * recording or supplies library rows, then runs an arming update or a retry. What comes out is
 * read from the fixture's members: placed and withdrawn for notices, retryAnswer for a retry. Work
 * that crosses executors or the server finishes only in settle, so checks on such work must come
 * after it.
 */
#include <stdexcept>

#include "app/model/RecordingFlowsFixture.h"
#include "consent/AuthorizationStore.h"
#include "halo/HaloModel.h"
#include "model/ModelFlowMap.h"
#include "model/arming/ArmingPass.h"
#include "model/notices/DesktopNotices.h"
#include "model/owed/OwedRequests.h"
#include "model/services/ServerStack.h"
#include "model/uploads/ModelUploadServices.h"
#include "model/uploads/StuckUploadNotices.h"
#include "model/uploads/UploadRetry.h"
#include "storage/RecordingStore.h"
#include "upload/UploadRetryGate.h"
#include "upload/UploadState.h"

namespace ruzovired::testing {
namespace {

// Stuck uploads over the production flows: the real store in a temporary folder, the library's rows
// supplied by the test, the notices recorded, the re-mint answered by the loopback server.
class StuckUploads : public RecordingFlowsFixture {
  protected:
    // A finalized recording whose upload was given up; linked to its meeting and authorization when
    // `linked`.
    Uuid givenUp(MenuBarModel& built, bool linked = true, UploadPhase phase = UploadPhase::terminal) {
        auto& recordings = *built.flowMap().serverStack().recordingStore();
        const Uuid id = storedRecording(built, "m-1");
        recordings.finalize(id, 60);
        // A retry depends on this link: without it the gate answers with noMeetingRefusal, as
        // RetriesThatRefuseWithASentence shows.
        if (linked)
            recordings.bindAuthorization(id, "auth-1", "srv-1", std::nullopt);
        recordings.setUploadState(UploadState{.phase = phase}, id);
        return id;
    }
    LibraryRow stuckRow(const std::string& title, std::optional<double> createdIn) {
        LibraryRow row{.id = Uuid::random(), .title = title, .status = LibraryRowStatus::uploadGivenUp};
        // With no createdIn the row stays undated, which the ordering of stuck rows has to cope
        // with.
        if (createdIn)
            row.createdAt = at(*createdIn);
        return row;
    }
    // The notices go to the test; the rows the model reads are `rows`.
    void watchNotices(MenuBarModel& built) {
        // The lambda reads rows when it is called, so a test can edit the vector between updates
        // without installing the hook again.
        recordingLibraryRows = [this](RecordingStore&, Instant) { return rows; };
        NotificationHooks hooks;
        hooks.placeStuckUploadNotice = [this](const Uuid& id, const std::string& title, std::int64_t count) {
            // Title and count go into one string, so "first 3" stands for a notice naming "first"
            // while three uploads are stuck.
            placed.push_back(title + " " + std::to_string(count));
            (void)id;
        };
        hooks.withdrawStuckUploadNotice = [this] { ++withdrawn; };
        built.flowMap().desktopNotices().start(hooks);
        settle();
        // Starting the notices may itself withdraw one, so the count is cleared after settling and
        // holds just the withdrawals the test causes.
        withdrawn = 0;
    }
    void armingUpdate(MenuBarModel& built) {
        // The refresh comes first so that the arming pass works from the rows as the test last
        // left them.
        built.flowMap().recordedMeetings().refresh();
        built.flowMap().armingPass().update(clockNow);
        settle();
    }
    // The answer once it came; a re-mint's comes only after the server answered.
    std::optional<std::string> retry(MenuBarModel& built, const Uuid& id, bool waitForServer = false) {
        // The marker tells a retry that never answered apart from one that answered nullopt,
        // meaning it had no sentence to show. It also clears the answer of an earlier call.
        retryAnswer = "no answer";
        built.flowMap().uploadRetry().retry(
            id, [this](std::optional<std::string> sentence) { retryAnswer = std::move(sentence); });
        // Without this wait the result is whatever the retry answered before its call returned, so
        // tests that leave waitForServer false also check that the answer is immediate.
        if (waitForServer)
            settle();
        return retryAnswer;
    }
    std::optional<std::string> retryAnswer;
    std::vector<LibraryRow> rows;
    std::vector<std::string> placed;
    int withdrawn = 0;
};

// Of the six rows, "refused" and "pending" drop out although their time, 1, is the earliest. The
// rest sort by creation time: 10, 10, 30, then the undated one. The two rows at 10 keep their
// library order.
TEST_F(StuckUploads, StuckRowsAreGivenUpUnrefusedOnesOldestFirstUndatedLast) {
    LibraryRow refused = stuckRow("refused", 1);
    refused.isRemintRefused = true;
    LibraryRow pending = stuckRow("pending", 1);
    pending.status = LibraryRowStatus::pendingUpload;
    const std::vector<LibraryRow> library = {
        stuckRow("undated", std::nullopt), stuckRow("late", 30), refused, stuckRow("tie first", 10), pending,
        stuckRow("tie second", 10)};

    std::vector<std::string> titles;
    for (const auto& row : RecordedMeetings::stuckRows(library))
        titles.push_back(row.title);

    EXPECT_EQ(titles, (std::vector<std::string>{"tie first", "tie second", "late", "undated"}));
}

TEST_F(StuckUploads, OneNoticeSpeaksForTheOldestAndTheNextTakesOverOnlyOnceItIsNoLongerStuck) {
    auto& built = buildFlows();
    givenUp(built);
    watchNotices(built);
    rows = {stuckRow("second", 20), stuckRow("first", 10), stuckRow("third", 30)};
    // The halo is occupied by an auto-stop note here, not by a stuck card, so the rows have not
    // been shown to the user before the notice.
    built.setHaloSurface(HaloSurface(HaloAutoStopNote{
        RecordingAutoStop{AutoStopReason::callEnded, Uuid::random(), std::nullopt, std::nullopt}, clockNow}));

    armingUpdate(built);
    // The second pass sees the same rows and must add nothing, which is why one entry is expected
    // after two updates.
    armingUpdate(built);
    EXPECT_EQ(placed, std::vector<std::string>{"first 3"});

    // Index 1 is "first", the announced row. That leaves the rows at 20 and 30, so the next notice
    // names "second" with a count of 2.
    rows.erase(rows.begin() + 1);
    armingUpdate(built);
    EXPECT_EQ(placed, (std::vector<std::string>{"first 3", "second 2"}));

    built.settingsDidChange([] {
        RuzoviredSettings settings;
        settings.notifyStuck = false;
        return settings;
    }());
    // This drops "second", the row the current notice names, and leaves just "third". The
    // withdrawal count of 1 covers the whole test, so the earlier handover from "first" to
    // "second" must not have withdrawn anything.
    rows.erase(rows.begin());
    armingUpdate(built);
    EXPECT_EQ(placed.size(), 2u) << "notices off: nothing new is placed";
    EXPECT_EQ(withdrawn, 1) << "but the notice whose recording left is still withdrawn";
}

TEST_F(StuckUploads, RowsTheStuckCardShowedCountAsAnnounced) {
    auto& built = buildFlows();
    givenUp(built);
    watchNotices(built);
    rows = {stuckRow("first", 10), stuckRow("second", 20)};
    built.flowMap().recordedMeetings().refresh();
    // The card names one row but carries the count 2, and both rows are expected to be announced
    // through it.
    built.setHaloSurface(HaloSurface(HaloStuckRecording{rows[0], 2}));

    // This pass runs while the card is up and must record its rows. After the dismissal the halo
    // is empty, so the next pass would place a notice if the rows had not been recorded.
    armingUpdate(built);
    built.halo().dismissHaloStuckCard();
    EXPECT_FALSE(built.haloSurface());
    armingUpdate(built);

    EXPECT_TRUE(placed.empty());
    EXPECT_EQ(built.flowMap().stuckUploadNotices().announcedIds().size(), 2u);
}

TEST_F(StuckUploads, RetriesThatRefuseWithASentence) {
    auto& built = buildFlows();
    const Uuid unlinked = givenUp(built, false);
    EXPECT_EQ(retry(built, unlinked), std::string(UploadRetryGate::noMeetingRefusal));
    // The random id is not in the store. Searching backwards from position 0 matches at the start
    // only, so the sentence must begin with this prefix, and value_or turns a missing sentence
    // into a failure.
    EXPECT_EQ(retry(built, Uuid::random()).value_or("").rfind("Could not retry that upload: ", 0), 0u);
    EXPECT_TRUE(built.flowMap().owedRequests().tasks().empty());
}

TEST_F(StuckUploads, ARetryWhileSignedOutSaysSoWithoutTouchingTheStore) {
    auto& built = buildFlows(false);
    // The id is unknown to the store, which when signed in gives the "Could not retry" sentence.
    // Getting the signed-out refusal instead shows that sign-in is checked first.
    EXPECT_EQ(retry(built, Uuid::random()), std::string(UploadRetryGate::signedOutRefusal));
}

TEST_F(StuckUploads, AGivenUpRecordingWithAUsableAuthorizationIsRearmedAndElectedOnce) {
    auto& built = buildFlows();
    const Uuid id = givenUp(built);
    RecordingAuthorization usable;
    usable.authorizationId = "auth-1";
    usable.meetingId = "srv-1";
    usable.assertedAt = clockNow;
    usable.expiresAt = at(3600);
    // The ids match those givenUp bound to the recording, and the meeting id is the one it was
    // stored under, so the retry finds this authorization and needs no re-mint.
    built.flowMap().serverStack().authorizations()->save(usable, "m-1");

    EXPECT_EQ(retry(built, id), std::nullopt);

    // The phase moves from terminal back to pending, and exactly one owed request is started for
    // it.
    EXPECT_EQ(built.flowMap().serverStack().recordingStore()->item(id).upload->phase, UploadPhase::pending);
    EXPECT_EQ(built.flowMap().owedRequests().tasks().size(), 1u);
    // The election itself is not this test's: it would wait for a server that never decides.
    built.flowMap().owedRequests().cancelTasks();
}

TEST_F(StuckUploads, ARetryWithNothingToChangeStartsNothing) {
    auto& built = buildFlows();
    const Uuid id = givenUp(built, true, UploadPhase::uploaded);
    // The nullopt answer is the same as for a retry that started work, so the empty task list is
    // what shows that an uploaded recording was left alone.
    EXPECT_EQ(retry(built, id), std::nullopt);
    EXPECT_TRUE(built.flowMap().owedRequests().tasks().empty());
}

// No authorization is saved, so each retry asks the server for a new one. The 400 and 404 answers
// are final and mark the recording, while the 503 leaves it unmarked. None of the three may leave
// an owed request behind.
TEST_F(StuckUploads, ARemintTheServerRefusesMarksTheRecordingAndOneThatFailsKeepsItStuck) {
    struct Case {
        const char* name;
        LoopbackAnswer answer;
        std::string sentence;
        bool marked;
    };
    const std::vector<Case> cases = {
        {"invalid parameters", LoopbackAnswer::json(400, R"({"error":"invalid_params"})"),
         std::string(UploadRetryGate::remintRefusedSentence), true},
        {"meeting not found", LoopbackAnswer::json(404, R"({"error":"meeting_not_found"})"),
         std::string(UploadRetryGate::remintRefusedSentence), true},
        {"server unavailable", LoopbackAnswer::json(503, R"({"error":"unavailable"})"),
         std::string(UploadRetryGate::remintUnavailableSentence), false},
    };
    auto& built = buildFlows();
    // The server keeps this pointer, so assigning through it changes the next reply without
    // registering the path again.
    auto answer = std::make_shared<LoopbackAnswer>(cases[0].answer);
    answerWith("POST", mintPath, answer);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *answer = c.answer;
        // Each case stores a recording of its own, so a mark left by an earlier refusal cannot
        // satisfy a later check.
        const Uuid id = givenUp(built);

        const auto sentence = retry(built, id, true);

        EXPECT_EQ(sentence, c.sentence);
        EXPECT_EQ(built.flowMap().serverStack().recordingStore()->item(id).remintRefusedAt.has_value(),
                  c.marked);
        EXPECT_TRUE(built.flowMap().owedRequests().tasks().empty());
    }
}

TEST_F(StuckUploads, ARemintAnsweredOnceTheRetryIsGoneMarksNothingAndAnswersNoOne) {
    auto& built = buildFlows();
    // This is an answer that marks the recording when the retry is still alive, so a missing mark
    // here can come only from the retry being gone.
    answerWith(
        "POST", mintPath,
        std::make_shared<LoopbackAnswer>(LoopbackAnswer::json(404, R"({"error":"meeting_not_found"})")));
    const Uuid id = givenUp(built);
    ModelUploadServices services(built);
    auto flow = std::make_shared<UploadRetry>(
        main, background, [this] { return clockNow; }, services);
    bool answered = false;

    flow->retry(id, [&](std::optional<std::string>) { answered = true; });
    // The flow is dropped before settle runs the queued work, so the server's answer finds no
    // retry to report to. Settling first would test the ordinary refusal instead.
    flow.reset();
    settle();

    EXPECT_FALSE(answered);
    EXPECT_FALSE(built.flowMap().serverStack().recordingStore()->item(id).remintRefusedAt.has_value());
}

// Each case leaves out exactly one of the three required arguments, so a throw can be traced to
// that argument. The constructor has to reject it with invalid_argument.
TEST_F(StuckUploads, TheRetryIsNotBuiltWithoutItsExecutorsOrClock) {
    auto& built = buildFlows(false);
    ModelUploadServices services(built);
    const std::function<Instant()> clock = [this] { return clockNow; };
    const struct {
        const char* name;
        std::shared_ptr<Executor> main;
        std::shared_ptr<Executor> background;
        std::function<Instant()> now;
    } cases[] = {
        {"no main executor", nullptr, background, clock},
        {"no background executor", main, nullptr, clock},
        {"no clock", main, background, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(std::make_shared<UploadRetry>(c.main, c.background, c.now, services),
                     std::invalid_argument);
    }
}

}  // namespace
}  // namespace ruzovired::testing
