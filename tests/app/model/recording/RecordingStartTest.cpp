/*
 * Tests the recording start logic alone, with a scripted model, a fake session and executors
 * drained by hand. A start passes a row of refusals, then the pre-meeting check, then the mint,
 * and at last the session; the tests enter at different points and check how far it got. The rules
 * they hold it to are that a failed start gives its reservation back, that the caller's
 * continuation runs once for each start that ends early, and that work queued behind a stop does
 * nothing once the flow is gone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "capture/RecordingSession.h"
#include "consent/AuthorizationClient.h"
#include "consent/KillSwitchState.h"
#include "model/doubles/ModelFakes.h"
#include "model/doubles/RecordingModelFlows.h"
#include "model/doubles/ScriptedRecordingStartModel.h"
#include "model/recording/RecordingStart.h"
#include "support/doubles/ManualExecutor.h"

namespace ruzovired::testing {
namespace {

constexpr const char* adhocId = "adhoc-0e4b6a1c-1111-4222-8333-444455556666";
constexpr const char* outOfDate =
    "This copy of Orvik is out of date \u2014 update it before starting a recording.";
constexpr const char* notPaired = "Not paired \u2014 sign in before recording.";

class RecordingStartTest : public ::testing::Test {
  protected:
    using Instant = RecordingStart::Instant;

    // The clock stands still at Instant{}. The out-of-date check reads the fixture's flag when it
    // is asked, so a test can set the flag after building.
    RecordingStart::Dependencies dependencies() {
        return {.mainExecutor = main,
                .background = background,
                .flows = flows,
                .now = [] { return Instant{}; },
                .clientTooOld = [this] { return serverSaysTooOld; },
                .placeRefusedNotice = [this](const std::string& sentence) { notices.push_back(sentence); }};
    }
    // Replaces any earlier flow, so a returned reference is good only until the next build() or
    // until flow is reset. A new flow also starts without the old one's latch or call platform.
    RecordingStart& build() {
        flow = std::make_shared<RecordingStart>(dependencies(), model);
        return *flow;
    }
    // The default title "1:1" is the one quoted in the expected refusal sentences.
    static RuzoviredMeeting meeting(const std::string& id, std::optional<std::string> title = "1:1") {
        RuzoviredMeeting made;
        made.externalId = id;
        made.title = std::move(title);
        return made;
    }
    // The done of a start, counted.
    RecordingStart::Done counted() {
        return [this] { ++dones; };
    }

    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> background = std::make_shared<ManualExecutor>();
    std::shared_ptr<RecordingModelFlows> flows = std::make_shared<RecordingModelFlows>();
    std::shared_ptr<FakeCaptureSession> session = std::make_shared<FakeCaptureSession>();
    ScriptedRecordingStartModel model;
    std::shared_ptr<RecordingStart> flow;
    bool serverSaysTooOld = false;
    std::vector<std::string> notices;
    int dones = 0;
};

TEST_F(RecordingStartTest, AFlowMissingACollaboratorIsNeverBuilt) {
    const struct {
        const char* name;
        // Takes one collaborator away from a complete set: the pointers are reset and the
        // callbacks set to null, and both kinds of gap must be refused.
        void (*drop)(RecordingStart::Dependencies&);
    } cases[] = {
        {"the main executor", [](RecordingStart::Dependencies& d) { d.mainExecutor.reset(); }},
        {"the background executor", [](RecordingStart::Dependencies& d) { d.background.reset(); }},
        {"the model's flows", [](RecordingStart::Dependencies& d) { d.flows.reset(); }},
        {"the clock", [](RecordingStart::Dependencies& d) { d.now = nullptr; }},
        {"the out-of-date check", [](RecordingStart::Dependencies& d) { d.clientTooOld = nullptr; }},
        {"the refused notice", [](RecordingStart::Dependencies& d) { d.placeRefusedNotice = nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto deps = dependencies();
        c.drop(deps);
        // Constructed directly rather than through build(), which has no way to pass in altered
        // dependencies.
        EXPECT_THROW(RecordingStart(std::move(deps), model), std::invalid_argument);
    }
}

TEST_F(RecordingStartTest, EachRefusalBeforeTheCheckEndsTheStartWithItsSentence) {
    enum class Setup { latchedTooOld, serverTooOld, killSwitch, anotherMeetingRecords, unpaired };
    const struct {
        const char* name;
        Setup setup;
        std::string sentence;
        // Whether the refusal also places a notice. The two out-of-date cases show their sentence
        // in the menu only.
        bool notice;
        std::vector<HealthReason> reasons;
    } cases[] = {
        {"this copy latched as out of date", Setup::latchedTooOld, outOfDate, false, {}},
        {"the server says this copy is out of date", Setup::serverTooOld, outOfDate, false, {}},
        {"the kill switch",
         Setup::killSwitch,
         std::string(KillSwitchState::userFacingSentence),
         true,
         {HealthReason::recordingDisabledByOrg}},
        {"another meeting records",
         Setup::anotherMeetingRecords,
         "Still recording \u201CWeekly sync\u201D, so \u201C1:1\u201D wasn't started.",
         true,
         {}},
        {"no authorization client", Setup::unpaired, notPaired, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model = ScriptedRecordingStartModel{};
        // A client must be present for the flow to count as paired. It gets no working parts
        // because every case here ends before a mint.
        model.authorization = std::make_shared<AuthorizationClient>(nullptr, std::nullopt, std::nullopt);
        // Gives the model a title for w-1, which the sentence of the fourth case quotes.
        model.polled = {meeting("w-1", "Weekly sync")};
        serverSaysTooOld = false;
        notices.clear();
        dones = 0;
        // A new flow for each case matters here: the latch set in the first case would otherwise
        // refuse all the later ones.
        auto& start = build();
        switch (c.setup) {
            case Setup::latchedTooOld:
                start.setClientTooOldLatched(true);
                break;
            case Setup::serverTooOld:
                serverSaysTooOld = true;
                break;
            case Setup::killSwitch:
                model.killSwitch = true;
                break;
            case Setup::anotherMeetingRecords:
                model.recording = "w-1";
                break;
            case Setup::unpaired:
                model.authorization.reset();
                break;
        }

        start.mintAndStart(meeting("m-1"), 3, Instant{}, true, counted());

        EXPECT_EQ(model.error, c.sentence);
        EXPECT_EQ(notices, c.notice ? std::vector<std::string>{c.sentence} : std::vector<std::string>{});
        // A refusal with a notice reports one list of reasons, and that list may itself be empty,
        // as when unpaired. A refusal without a notice reports no list at all.
        EXPECT_EQ(model.refusedReasons, c.notice ? std::vector<std::vector<HealthReason>>{c.reasons}
                                                 : std::vector<std::vector<HealthReason>>{});
        EXPECT_EQ(model.checks, 0) << "the pre-meeting check is never asked";
        EXPECT_FALSE(model.starting) << "the reservation is given back";
        EXPECT_EQ(dones, 1);
    }
}

TEST_F(RecordingStartTest, AStartForAnotherMeetingWhileOneIsReservedOnlyRunsItsContinuation) {
    auto& start = build();
    // The reservation is written straight into the model, as if a start for a-1 were still under
    // way.
    model.starting = "a-1";

    start.mintAndStart(meeting("b-1"), 3, Instant{}, true, counted());
    start.mintAdhocAndStart(meeting(adhocId), counted());

    EXPECT_EQ(model.starting, "a-1");
    EXPECT_FALSE(model.error);
    EXPECT_EQ(model.checks, 0);
    // One for the calendar start and one for the ad-hoc start. A caller waiting on its
    // continuation must hear back even when its start was ignored.
    EXPECT_EQ(dones, 2);
}

TEST_F(RecordingStartTest, ARefusingPreMeetingCheckGivesTheReservationBackWithoutAMint) {
    // Without a client the start would be refused as unpaired and would never reach the check
    // under test.
    model.authorization = std::make_shared<AuthorizationClient>(nullptr, std::nullopt, std::nullopt);
    model.checkRefuses = true;
    auto& start = build();

    start.mintAndStart(meeting("m-1"), 3, Instant{}, true, counted());

    EXPECT_EQ(model.checks, 1);
    EXPECT_EQ(background->pending(), 0u) << "nothing is minted";
    EXPECT_FALSE(model.starting);
    EXPECT_EQ(dones, 1);
}

TEST_F(RecordingStartTest, TheSessionsAnswerDecidesWhatTheStartShows) {
    const struct {
        const char* name;
        std::string id;
        std::exception_ptr startError;
        std::optional<std::string> sentence;
        // How often the classify card is dropped. Only an ad-hoc meeting that really begins to
        // record drops it.
        int classifyDrops;
    } cases[] = {
        {"a calendar meeting records", "m-1", nullptr, std::nullopt, 0},
        {"an ad-hoc meeting records and the classify card goes", adhocId, nullptr, std::nullopt, 1},
        {"no authorization", "m-1",
         std::make_exception_ptr(
             RecordingSession::StartRefusal(RecordingSession::StartRefusal::Kind::notAuthorized)),
         "Recording was not authorized for this meeting.", 0},
        {"a recording runs already", "m-1",
         std::make_exception_ptr(
             RecordingSession::StartRefusal(RecordingSession::StartRefusal::Kind::alreadyRunning)),
         "Still recording another meeting, so \u201C1:1\u201D wasn't started.", 0},
        {"the session fails", "m-1", std::make_exception_ptr(std::runtime_error("no input device")),
         "Could not start recording: no input device", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model = ScriptedRecordingStartModel{};
        model.session = session;
        // Left over from an earlier attempt: a good start must clear it, and a failed one must
        // replace it with its own sentence.
        model.error = "an older sentence";
        // The session is shared by all the cases, so the error is assigned every time, including
        // back to null.
        session->startError = c.startError;
        notices.clear();
        auto& start = build();

        // Enters past the refusals and the mint, so only the session's answer decides the outcome.
        start.startRecording(meeting(c.id));

        // The folder is rebuilt once in every case, including those where the session then
        // refuses.
        EXPECT_EQ(model.folderRebuilds, 1);
        EXPECT_EQ(model.error, c.sentence);
        EXPECT_EQ(notices, c.sentence ? std::vector<std::string>{*c.sentence} : std::vector<std::string>{});
        // The meeting is marked as recording only when the session accepted it. After a refusal no
        // id may be left behind, or later starts would be turned away as busy.
        EXPECT_EQ(model.recording, c.sentence ? std::nullopt : std::optional(c.id));
        EXPECT_EQ(model.classifyDrops, c.classifyDrops);
    }
}

TEST_F(RecordingStartTest, AStartBehindAStopWaitsUntilTheLastRecordingIsSealed) {
    model.session = session;
    // With a stop under way, the start must be handed to the model's queue instead of going to the
    // session.
    model.stopping = true;
    auto& start = build();

    start.startRecording(meeting("m-2"));
    EXPECT_TRUE(session->started.empty());
    EXPECT_FALSE(start.busyRecordingRefusal(meeting("m-2"))) << "the stopping recording is over";
    ASSERT_EQ(model.queuedBehindStop.size(), 1u);

    model.stopping = false;
    // Runs the queued start by hand once the stop is over. The flag has to be cleared first, or
    // the start would find the stop still going on.
    model.queuedBehindStop.front()();

    EXPECT_EQ(session->started, std::vector<std::string>{"m-2"});
    EXPECT_EQ(model.recording, "m-2");
}

TEST_F(RecordingStartTest, AnAdhocStartThatCannotBeginForgetsTheCallPlatform) {
    const struct {
        const char* name;
        std::optional<std::string> recording;
        std::string sentence;
        // How often the consent is cleared: once when another recording is in the way, not at all
        // when there is no ad-hoc client.
        int consentClears;
    } cases[] = {
        {"another meeting records", "m-1", "Already recording \u2014 stop the current recording first.", 1},
        {"no ad-hoc client", std::nullopt, notPaired, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model = ScriptedRecordingStartModel{};
        // No case sets an ad-hoc client, so the first one has both reasons to fail. Its sentence
        // shows that the running recording is looked at first.
        model.recording = c.recording;
        notices.clear();
        dones = 0;
        auto& start = build();
        // The platform is kept in the flow, not in the model, so it has to be remembered after the
        // flow is built.
        start.rememberCallPlatform(RecordingStart::CallPlatform{adhocId, ConferencingPlatform::zoom});

        start.mintAdhocAndStart(meeting(adhocId), counted());

        EXPECT_EQ(model.error, c.sentence);
        EXPECT_TRUE(notices.empty()) << "only the menu says why";
        EXPECT_EQ(model.consentClears, c.consentClears);
        EXPECT_FALSE(start.callPlatform());
        EXPECT_FALSE(model.starting);
        EXPECT_EQ(dones, 1);
    }
}

TEST_F(RecordingStartTest, AStartQueuedBehindAStopChangesNothingOnceTheFlowIsGone) {
    model.session = session;
    model.stopping = true;
    build().startRecording(meeting("m-1"));
    ASSERT_EQ(model.queuedBehindStop.size(), 1u);
    // The fixture holds the flow's owning pointer. If the queued start owned the flow as well, it
    // would outlive this line and the session would be started below.
    flow.reset();
    model.stopping = false;

    model.queuedBehindStop.front()();

    EXPECT_TRUE(session->started.empty());
    EXPECT_FALSE(model.recording);
}

TEST_F(RecordingStartTest, RecordNowPutsItsRefusalOnTheCallConsentCardOnlyWhereOneMayShow) {
    HaloConsent gate;
    gate.meetingExternalId = "m-1";
    const struct {
        const char* name;
        // What the flows answer when asked to record now. When it is true a card has opened, so
        // there is no refusal to show.
        bool opens;
        std::optional<HaloSurface> shown;
        // False only when another card holds the slot: the refusal could not be shown, and the
        // caller learns that from the result.
        bool handled;
        bool refusalCard;
    } cases[] = {
        {"nothing shows", false, std::nullopt, true, true},
        {"the call-consent card opened", true, std::nullopt, true, false},
        {"a consent card holds the slot", false, HaloSurface(gate), false, false},
    };
    // One flow serves all three cases, because what varies is set on the model and the flows
    // before each call.
    auto& start = build();
    flows->adhocRefusal = "Recording is paused.";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flows->recordNowAnswer = c.opens;
        model.surface = c.shown;

        EXPECT_EQ(start.recordNowShowingRefusal(Instant{}), c.handled);

        // The lookup gives null when the slot holds a card of another type, so the pointer is
        // checked before the refusal is read from it.
        const auto* card = model.surface ? model.surface->get<HaloCallConsent>() : nullptr;
        if (c.refusalCard) {
            ASSERT_NE(card, nullptr);
            EXPECT_EQ(card->refusal, "Recording is paused.");
        } else {
            // In the second case this compares two empty values: the scripted flows only report an
            // opened card, so the flow must leave the slot as it was.
            EXPECT_EQ(model.surface, c.shown) << "what shows stays";
        }
    }
}

}  // namespace
}  // namespace ruzovired::testing
