/*
 * Drives recording starts through a whole MenuBarModel against a scripted loopback server and a
 * fake capture session. A calendar start mints an authorization and then starts the session; an
 * ad-hoc start first creates a meeting on the server, which has to be aborted or ended if the
 * start then fails. The tests read the outcome from the model's last error, its reserved and
 * recording meeting ids, the notices placed and the requests the server received. Answers and
 * permissions are set up before the step that uses them, and settle() lets the queued work finish.
 */
#include <nlohmann/json.hpp>

#include "app/model/RecordingFlowsFixture.h"
#include "capture/RecordingSession.h"
#include "capture/doubles/FixedNotificationAuthorization.h"
#include "capture/permissions/SystemPermissionInspector.h"
#include "capture/pulse/PulseSoundServerProbe.h"
#include "common/TempDir.h"
#include "model/ModelFlowMap.h"
#include "model/notices/DesktopNotices.h"
#include "model/recording/RecordingStart.h"
#include "model/services/ServerStack.h"

namespace ruzovired::testing {
namespace {

// The part after "adhoc-" is what the creation test expects to see sent as the capture token, so
// the two literals must change together.
constexpr const char* startAdhocId = "adhoc-0e4b6a1c-1111-4222-8333-444455556666";
constexpr const char* startBlocked =
    "This copy of Orvik is out of date \u2014 update it before starting a recording.";

class MenuBarModelRecordingStart : public RecordingFlowsFixture {
  protected:
    // The meeting carries no title, so the title that the creation request sends has to come from
    // the start itself.
    RuzoviredMeeting adhocMeeting() {
        RuzoviredMeeting made;
        made.externalId = startAdhocId;
        made.startsAt = clockNow;
        return made;
    }
    // Runs a calendar start to its end. Tests that need to look while the mint is still queued
    // call mintAndStart themselves and settle later.
    void startNow(MenuBarModel& built, const RuzoviredMeeting& meeting) {
        built.flowMap().recordingStart().mintAndStart(meeting, 3, clockNow, true);
        settle();
    }
};

TEST_F(MenuBarModelRecordingStart, AnOutOfDateCopyIsRefusedBeforeTheKillSwitchWithoutANotice) {
    auto& built = buildFlows();
    // Both reasons to refuse are set at once. The sentence expected below belongs to the
    // out-of-date latch, which shows that it is checked before the kill switch.
    built.flowMap().recordingStart().setClientTooOldLatched(true);
    built.setKillSwitchOn(true);
    // Taken after the kill switch is turned on, so the comparison below covers only what the
    // refused start does to the health state.
    const auto before = healthState();

    startNow(built, meeting("m-1", 0));

    EXPECT_EQ(built.lastError(), startBlocked);
    EXPECT_TRUE(refusalNotices.empty());
    EXPECT_EQ(healthState(), before);
    EXPECT_FALSE(built.startingMeetingId());
}

TEST_F(MenuBarModelRecordingStart, EachRefusalShowsItsExactSentenceAndOneNotice) {
    enum class Setup { weeklySyncRecording, adhocRecording, mintUnavailable, notAuthorized };
    const struct {
        const char* name;
        Setup setup;
        const char* sentence;
    } cases[] = {
        {"another meeting records", Setup::weeklySyncRecording,
         "Still recording \u201CWeekly sync\u201D, so \u201C1:1\u201D wasn't started."},
        {"an ad-hoc call records", Setup::adhocRecording,
         "Still recording another meeting, so \u201C1:1\u201D wasn't started."},
        {"the mint finds no server", Setup::mintUnavailable,
         "Could not reach Orvik to authorize this recording."},
        {"the session finds no authorization", Setup::notAuthorized,
         "Recording was not authorized for this meeting."},
    };
    auto& built = buildFlows();
    // The server route and the test share this one answer, so a case changes what the mint returns
    // by assigning through the pointer.
    auto mint = std::make_shared<LoopbackAnswer>(LoopbackAnswer::json(200, mintAnswer()));
    answerWith("POST", mintPath, mint);
    // The poll gives the model the title that the first sentence quotes. The ad-hoc id is in no
    // poll, so the second case can only say "another meeting".
    auto weekly = meeting("w-1", -600, "Weekly sync");
    poll({weekly});
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one model, so notices, the recording id and the session's error are
        // cleared first. Otherwise a recording set by one case would refuse the next.
        refusalNotices.clear();
        built.setRecordingMeetingId(std::nullopt);
        session().startError = nullptr;
        switch (c.setup) {
            case Setup::weeklySyncRecording:
                built.setRecordingMeetingId("w-1");
                break;
            case Setup::adhocRecording:
                built.setRecordingMeetingId(startAdhocId);
                break;
            case Setup::mintUnavailable:
                *mint = LoopbackAnswer::json(503, "{}");
                break;
            // The case before left a 503 in the shared answer. The mint has to succeed again here
            // so that the refusal comes from the session.
            case Setup::notAuthorized:
                *mint = LoopbackAnswer::json(200, mintAnswer());
                session().startError = std::make_exception_ptr(
                    RecordingSession::StartRefusal(RecordingSession::StartRefusal::Kind::notAuthorized));
                break;
        }
        // Each case starts a meeting of its own, case-1 to case-4, so nothing kept for one id can
        // affect the next.
        auto oneOnOne = meeting("case-" + std::to_string(++index), 0, "1:1");

        startNow(built, oneOnOne);

        EXPECT_EQ(built.lastError(), c.sentence);
        // Comparing the whole list proves that there was exactly one notice and that it says the
        // same as the menu.
        EXPECT_EQ(refusalNotices, std::vector<std::string>{c.sentence});
        EXPECT_FALSE(built.startingMeetingId());
    }
}

TEST_F(MenuBarModelRecordingStart, AnUnpairedComputerIsToldToSignIn) {
    // The false builds the model unpaired, so the start is refused with a request to sign in.
    auto& built = buildFlows(false);
    startNow(built, meeting("m-1", 0));
    EXPECT_EQ(built.lastError(), "Not paired \u2014 sign in before recording.");
    EXPECT_EQ(refusalNotices, std::vector<std::string>{"Not paired \u2014 sign in before recording."});
}

TEST_F(MenuBarModelRecordingStart, TheRefusedNoticeIsPlacedByTheNoticesOnceTheyStartAndOnlyLoggedBefore) {
    // Sends the refusal by way of the model's own notices instead of straight into the test's
    // list. It has to be set before the model is built.
    refusalNoticeThroughNotices = true;
    auto& built = buildFlows(false);
    startNow(built, meeting("m-1", 0));
    EXPECT_TRUE(refusalNotices.empty()) << "no notice can be placed before the notices start";

    NotificationHooks hooks;
    hooks.placeRecordingRefusedNotice = [this](const std::string& sentence) {
        refusalNotices.push_back(sentence);
    };
    built.flowMap().desktopNotices().start(hooks);
    startNow(built, meeting("m-2", 0));
    // Two starts were refused but only one sentence is here: the refusal from before the notices
    // started is not replayed later.
    EXPECT_EQ(refusalNotices, std::vector<std::string>{"Not paired \u2014 sign in before recording."});
}

TEST_F(MenuBarModelRecordingStart, AStartForAnotherMeetingWhileAMintIsOutstandingDoesNothingAtAll) {
    server.script("POST", mintPath, LoopbackAnswer::json(200, mintAnswer()));
    auto& built = buildFlows();
    // Nothing is drained after this call, so the mint stays queued and a-1 keeps the reservation
    // while the second start arrives.
    built.flowMap().recordingStart().mintAndStart(meeting("a-1", 0), 3, clockNow, true);
    ASSERT_EQ(built.startingMeetingId(), "a-1") << "A's mint waits on the worker";
    // A marker sentence: if the second start cleared or replaced the error, the check below would
    // show it.
    built.setLastError("earlier sentence");

    built.flowMap().recordingStart().mintAndStart(meeting("b-1", 0), 3, clockNow, true);

    EXPECT_EQ(built.startingMeetingId(), "a-1");
    EXPECT_EQ(built.lastError(), "earlier sentence");
    EXPECT_TRUE(refusalNotices.empty());
    // Only now does the first mint run. One session start and one POST show that b-1 was dropped,
    // not put in a queue behind a-1.
    settle();
    EXPECT_EQ(session().started, std::vector<std::string>{"a-1"});
    EXPECT_EQ(requests("POST", mintPath), 1u);
}

TEST_F(MenuBarModelRecordingStart, AGoodStartRecordsBindsAndStoresTheRecordAnswer) {
    server.script("POST", mintPath, LoopbackAnswer::json(200, mintAnswer("auth-7")));
    auto& built = buildFlows();
    // The recording is entered in the store beforehand and its id given to the fake session, so
    // the start has a real item to bind the authorization to.
    session().nextItemId = built.flowMap().serverStack().recordingStore()->begin("m-1", "Planning").id;
    built.setLastError("an older failure");

    startNow(built, meeting("m-1", 0));

    EXPECT_EQ(built.recordingMeetingId(), "m-1");
    EXPECT_FALSE(built.lastError());
    // The id travels from the mint's answer to the stored recording: "auth-7" was scripted above
    // and must be read back here.
    EXPECT_EQ(built.flowMap().serverStack().recordingStore()->item(*session().nextItemId).authorizationId,
              "auth-7");
    const auto stored = built.flowMap().serverStack().consentStore()->decision("m-1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->outcome, ConsentOutcome::record);
}

// Adds nothing to its base; it only groups the ad-hoc tests under a suite name of their own.
class MenuBarModelAdhocStart : public MenuBarModelRecordingStart {};

TEST_F(MenuBarModelAdhocStart, TheServerMeetingIsCreatedWithTheCaptureTokenAndADatedTitle) {
    // The server answers with the same external id as the meeting being started, which is the id
    // expected to be recording at the end.
    server.script("POST", adhocPath,
                  LoopbackAnswer::json(
                      200, std::string(R"({"meetingId":"mt-1","externalId":")") + startAdhocId + R"("})"));
    server.script("POST", mintPath, LoopbackAnswer::json(200, mintAnswer()));
    auto& built = buildFlows();

    built.flowMap().recordingStart().mintAdhocAndStart(adhocMeeting());
    settle();

    const auto sent = server.requests();
    const auto create = std::find_if(sent.begin(), sent.end(), [](const RecordedRequest& request) {
        return request.method == "POST" && request.path() == adhocPath;
    });
    ASSERT_NE(create, sent.end());
    const auto body = nlohmann::json::parse(create->body);
    EXPECT_EQ(body.at("captureToken"), "0e4b6a1c-1111-4222-8333-444455556666");
    // A result of 0 from rfind with start position 0 means the title begins with this prefix. What
    // follows the prefix is left unchecked because it varies with the date.
    EXPECT_EQ(body.at("title").get<std::string>().rfind("Call \u00B7 ", 0), 0u);
    EXPECT_EQ(built.recordingMeetingId(), startAdhocId);
    EXPECT_FALSE(built.flowMap().serverStack().consentStore()->decision(startAdhocId))
        << "an ad-hoc meeting never gets an answer";
    EXPECT_FALSE(built.startingMeetingId());
}

// A 503 leaves it open whether the meeting was created, so one abort is sent. A 429 is a plain
// refusal, nothing was created, and no abort follows.
TEST_F(MenuBarModelAdhocStart, AFailedCreationIsAbortedOnlyWhenItMayHaveReachedTheServer) {
    const struct {
        const char* name;
        LoopbackAnswer answer;
        const char* sentence;
        std::size_t aborts;
    } cases[] = {
        {"unreachable", LoopbackAnswer::json(503, "{}"),
         "Could not start recording: the meeting could not be created.", 1},
        {"rate limited", LoopbackAnswer::json(429, "{}"), "Too many attempts \u2014 try again in a moment.",
         0},
    };
    auto& built = buildFlows();
    server.script("DELETE", adhocPath, LoopbackAnswer::json(200, "{}"));
    auto creation = std::make_shared<LoopbackAnswer>();
    answerWith("POST", adhocPath, creation);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *creation = c.answer;
        // The server's request log keeps growing across the cases, so each one counts only the
        // requests added since this point.
        const auto abortsBefore = requests("DELETE", adhocPath);

        built.flowMap().recordingStart().mintAdhocAndStart(adhocMeeting());
        settle();

        EXPECT_EQ(built.lastError(), c.sentence);
        EXPECT_EQ(requests("DELETE", adhocPath) - abortsBefore, c.aborts);
        EXPECT_FALSE(built.startingMeetingId());
    }
}

TEST_F(MenuBarModelAdhocStart, AStartRefusedAfterTheCreationAbortsOrElseEndsTheMeeting) {
    const struct {
        const char* name;
        int abortStatus;
        // Number of PATCH requests expected. An abort answered with 200 needs none, while one
        // answered with 500 is followed by a single PATCH that ends the meeting.
        std::size_t closes;
    } cases[] = {
        {"the abort is taken", 200, 0},
        {"the abort fails", 500, 1},
    };
    // The microphone is refused while the creation still succeeds, so the start fails at a point
    // where a meeting already exists on the server.
    permissions = std::make_shared<FixedPermissionInspector>(false, true);
    auto& built = buildFlows();
    server.script("POST", adhocPath, LoopbackAnswer::json(200, R"({"meetingId":"mt-1","externalId":"x"})"));
    server.script("PATCH", adhocPath, LoopbackAnswer::json(200, "{}"));
    auto abort = std::make_shared<LoopbackAnswer>();
    answerWith("DELETE", adhocPath, abort);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *abort = LoopbackAnswer::json(c.abortStatus, "{}");
        const auto abortsBefore = requests("DELETE", adhocPath);
        const auto closesBefore = requests("PATCH", adhocPath);
        // Remembered under the same id as the meeting about to start, so the check below can tell
        // that the failed start cleared it.
        built.flowMap().recordingStart().rememberCallPlatform(
            RecordingStart::CallPlatform{startAdhocId, ConferencingPlatform::zoom});

        built.flowMap().recordingStart().mintAdhocAndStart(adhocMeeting());
        settle();

        EXPECT_EQ(built.lastError(),
                  "Microphone access is off \u2014 open the sound settings to allow Orvik.");
        // The abort is tried in both cases, whatever its answer. Only the PATCH count differs
        // between them.
        EXPECT_EQ(requests("DELETE", adhocPath) - abortsBefore, 1u);
        EXPECT_EQ(requests("PATCH", adhocPath) - closesBefore, c.closes);
        EXPECT_FALSE(built.flowMap().recordingStart().callPlatform()) << "the call's platform is forgotten";
        EXPECT_FALSE(built.recordingMeetingId());
    }
    const auto sent = server.requests();
    // Only the second case sends a PATCH, so the first one found is the request that ended its
    // meeting.
    const auto close = std::find_if(sent.begin(), sent.end(),
                                    [](const RecordedRequest& request) { return request.method == "PATCH"; });
    ASSERT_NE(close, sent.end());
    EXPECT_EQ(nlohmann::json::parse(close->body).at("end"), true);
}

// The production inspector over a sound server that is not there (no daemon, no runtime folder):
// the refusal names the server, not a microphone setting the user could never find.
TEST_F(MenuBarModelAdhocStart, AStartWithNoSoundServerSaysTheServerCannotBeReached) {
    // The folder is fresh and empty, so the socket path below it names nothing and the probe
    // cannot connect.
    const TempDir runtime;
    auto probe = std::make_shared<PulseSoundServerProbe>("unix:" + (runtime / "native").string());
    permissions = std::make_shared<SystemPermissionInspector>(
        probe, FixedNotificationAuthorization::forServerPresence(true));
    auto& built = buildFlows();
    server.script("POST", adhocPath, LoopbackAnswer::json(200, R"({"meetingId":"mt-1","externalId":"x"})"));
    server.script("DELETE", adhocPath, LoopbackAnswer::json(200, "{}"));

    built.flowMap().recordingStart().mintAdhocAndStart(adhocMeeting());
    settle();

    EXPECT_EQ(built.lastError(),
              "Orvik can't reach the sound server — check that PipeWire or PulseAudio is running.");
    EXPECT_FALSE(built.recordingMeetingId());
}

TEST_F(MenuBarModelAdhocStart, ACalendarStartReservedDuringTheAbortKeepsItsReservation) {
    permissions = std::make_shared<FixedPermissionInspector>(false, true);
    auto& built = buildFlows();
    server.script("POST", adhocPath, LoopbackAnswer::json(200, R"({"meetingId":"mt-1","externalId":"x"})"));
    server.script("DELETE", adhocPath, LoopbackAnswer::json(200, "{}"));

    built.flowMap().recordingStart().mintAdhocAndStart(adhocMeeting());
    // The steps are drained one at a time instead of settled, so the test can stop between the
    // refused start and its abort.
    background->drain();  // the creation
    main->drain();        // the refused start; the abort is queued
    // Guards the timing: if the abort had already gone out, the reservation below would not fall
    // within it and the test would prove nothing.
    ASSERT_EQ(requests("DELETE", adhocPath), 0u);
    // Stands in for a calendar start that takes the free slot while the abort is still queued.
    built.setStartingMeetingId("m-1");
    settle();

    EXPECT_EQ(requests("DELETE", adhocPath), 1u);
    // When the abort finishes it may give back only its own reservation. Clearing without regard
    // to the id would drop m-1 here.
    EXPECT_EQ(built.startingMeetingId(), "m-1");
}

}  // namespace
}  // namespace ruzovired::testing
