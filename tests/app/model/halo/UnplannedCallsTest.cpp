/*
 * Checks what becomes of a detected call: an offer on the halo panel, an offer held for later, a
 * consent card, or nothing when recording is not possible. The first fixture feeds events to the
 * flow inside a full model, settles the queued work and reads the panel back. A held offer sits in
 * deferredOffer until a change of surface releases it in a later main-thread task. The second
 * fixture runs the flow over a scripted model and drains the main executor by hand, which
 * separates what happens at once from what is posted.
 */
#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <utility>
#include "model/arming/MeetingNudge.h"
#include "model/recording/RecordingStart.h"

#include "app/model/HaloFlowsFixture.h"
#include "capture/doubles/FakeAudioProcessActivity.h"
#include "diagnostics/EventLogRelay.h"
#include "halo/HaloModel.h"
#include "meetings/calls/UnplannedCallDetector.h"
#include "model/HaloCallDetectionSnapshot.h"
#include "model/ModelFlowMap.h"
#include "model/doubles/ScriptedUnplannedCallModel.h"
#include "model/halo/UnplannedCalls.h"
#include "model/polling/PollOutcomes.h"
#include "support/doubles/ManualExecutor.h"

namespace ruzovired::testing {
namespace {

using CallEvent = UnplannedCallEvent;
constexpr const char* callsPaused =
    "Recording is paused for your organization \u2014 ask an admin to re-enable it.";

class UnplannedCallsTest : public HaloFlowsFixture {
  protected:
    // An empty platform means a browser call, which has its own event type without a platform.
    // Settling here means any offer is already shown or held when the test looks.
    void detect(const Uuid& callId,
                std::optional<ConferencingPlatform> platform = ConferencingPlatform::zoom) {
        if (platform)
            model->flowMap().unplannedCalls().handle(CallEvent::CallDetected{*platform, callId});
        else
            model->flowMap().unplannedCalls().handle(CallEvent::BrowserCallDetected{callId});
        settle();
    }
    std::optional<Uuid> offeredCall() const {
        const auto* offer = shownAs<HaloCallOffer>();
        return offer ? std::optional(offer->callId) : std::nullopt;
    }
    HaloConsent callsGate() const {
        HaloConsent gate;
        gate.meetingExternalId = "m-1";
        gate.answersConsentGate = true;
        return gate;
    }
};

// Each refusal is tried with a free panel, where the call could be offered, and behind a consent
// gate, where it could be held. Without the second check, a refused call could still come up later
// when the panel frees.
TEST_F(UnplannedCallsTest, ACallThatMayNotBeRecordedIsDroppedNotHeld) {
    const struct {
        const char* name;
        bool paired;
        std::function<void(MenuBarModel&)> refuse;
    } cases[] = {
        // First: the fixture's keyring keeps what a paired case stored.
        {"not paired", false, [](MenuBarModel&) {}},
        {"a start in flight", true, [](MenuBarModel& m) { m.setStartingMeetingId("m-1"); }},
        {"a recording running", true, [](MenuBarModel& m) { m.setRecordingMeetingId("m-1"); }},
        {"the kill switch", true, [](MenuBarModel& m) { m.setKillSwitchOn(true); }},
        {"a client too old", true,
         [](MenuBarModel& m) { m.flowMap().recordingStart().setClientTooOldLatched(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous case's model, so that its flag or meeting id cannot refuse the call
        // in place of this case's condition.
        model.reset();
        buildHalo(c.paired);
        c.refuse(*model);
        detect(Uuid::random());
        EXPECT_FALSE(model->haloSurface());
        model->setHaloSurface(HaloSurface(callsGate()));
        detect(Uuid::random());
        EXPECT_FALSE(model->flowMap().unplannedCalls().deferredOffer());
    }
}

TEST_F(UnplannedCallsTest, ACallBehindAQuestionWaitsForItToGoUnlessTheCallEnded) {
    HaloNudge nudge{"m-1"};
    const struct {
        const char* name;
        HaloSurface shown;
        bool callEnds;
        bool offered;
    } cases[] = {
        {"behind the consent gate", callsGate(), false, true},
        {"behind a nudge", nudge, false, true},
        {"behind the checklist", HaloChecklist{nudge}, false, true},
        {"behind a nudge, ended meanwhile", nudge, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.reset();
        buildHalo();
        model->setHaloSurface(c.shown);
        const Uuid callId = Uuid::random();
        detect(callId);
        EXPECT_EQ(model->haloSurface(), c.shown) << "held back";
        if (c.callEnds)
            model->flowMap().unplannedCalls().handle(CallEvent::CallEnded{callId});

        model->setHaloSurface(std::nullopt);
        // Clearing the panel only queues the release of a held offer, so nothing would be shown
        // yet without this.
        settle();

        EXPECT_EQ(offeredCall(), c.offered ? std::optional(callId) : std::nullopt);
    }
}

// A stuck-recording card is replaced by an offer instead of holding it back. Only one offer is
// held at a time: third takes the place of second behind the nudge, so second is not shown
// afterwards.
TEST_F(UnplannedCallsTest, AStuckCardGivesWayAtOnceAndOfTwoHeldCallsTheLatestShows) {
    buildHalo();
    model->setHaloSurface(HaloSurface(HaloStuckRecording{LibraryRow{Uuid::random()}, 1}));
    const Uuid first = Uuid::random();
    detect(first);
    EXPECT_EQ(offeredCall(), first);

    model->setHaloSurface(HaloSurface(HaloNudge{"m-1"}));
    const Uuid second = Uuid::random();
    const Uuid third = Uuid::random();
    detect(second);
    detect(third, std::nullopt);
    model->setHaloSurface(std::nullopt);
    settle();
    EXPECT_EQ(offeredCall(), third);
    EXPECT_FALSE(shownAs<HaloCallOffer>()->platform) << "a browser call";
}

TEST_F(UnplannedCallsTest, ACallIsDuringAMeetingOnTheServersClock) {
    buildHalo();
    // The server runs 120 s ahead: a meeting 400 s off is 280 s off on the server's clock.
    poller().snapshot = MeetingPoller::PollSnapshot{{meeting("m-1", 400)}, at(120)};
    model->flowMap().pollOutcomes().apply({MeetingPoller::PollOutcome::Polled{1}}, pollers->back());
    model->setHaloSurface(std::nullopt);
    detect(Uuid::random());
    ASSERT_TRUE(shownAs<HaloCallOffer>());
    EXPECT_TRUE(shownAs<HaloCallOffer>()->duringMeeting);

    // On the server's clock this meeting is 421 - 120 = 301 s off and not live, while 280 s was,
    // so the limit lies between them. If the 120 s were ignored, the first meeting would count as
    // 400 s off and fall outside it.
    poller().snapshot = MeetingPoller::PollSnapshot{{meeting("m-1", 421)}, at(120)};
    model->flowMap().pollOutcomes().apply({MeetingPoller::PollOutcome::Polled{1}}, pollers->back());
    EXPECT_FALSE(model->haloCallSnapshot().isCalendarMeetingLive(clockNow));
}

// handle changes the panel before it returns, so no settling is needed. The promoted meeting gets
// its own consent card, marked as in a call, and counts as answered for the nudge. Joining m-2,
// which is not promoted, brings an ordinary call offer and marks m-2 as joined.
TEST_F(UnplannedCallsTest, JoiningThePromotedMeetingAsksForItsConsentAndAnyOtherIsAnOffer) {
    buildHalo();
    poll({meeting("m-1", 600), meeting("m-2", 1200)});
    model->setHaloSurface(std::nullopt);
    ASSERT_EQ(model->promotedMeetingId(), "m-1");

    model->flowMap().unplannedCalls().handle(
        CallEvent::MeetingJoined{ConferencingPlatform::teams, "m-1", Uuid::random()});
    const auto* consent = shownAs<HaloConsent>();
    ASSERT_TRUE(consent);
    EXPECT_EQ(consent->joinedOn, ConferencingPlatform::teams);
    ASSERT_TRUE(consent->card);
    EXPECT_TRUE(consent->card->inCall);
    EXPECT_TRUE(model->flowMap().meetingNudge().answered("m-1"));
    EXPECT_EQ(shownEvents().back(), LogEvent::haloSurfaceShown(LogEvent::HaloSurfaceKind::consent,
                                                               LogEvent::HaloSurfaceReason::joined));

    model->setHaloSurface(std::nullopt);
    const Uuid other = Uuid::random();
    model->flowMap().unplannedCalls().handle(CallEvent::BrowserMeetingJoined{"m-2", other});
    EXPECT_EQ(offeredCall(), other);
    EXPECT_TRUE(model->flowMap().meetingNudge().joined("m-2"));
}

// Dismissing marks the call id as answered, so a second detection with the same id brings up no
// card, even though the panel is free.
TEST_F(UnplannedCallsTest, ADismissedCallIsNeverOfferedAgain) {
    buildHalo();
    const Uuid callId = Uuid::random();
    detect(callId);
    model->halo().dismissHaloCall();
    EXPECT_FALSE(model->haloSurface());
    EXPECT_TRUE(model->flowMap().unplannedCalls().answered(callId));
    detect(callId);
    EXPECT_FALSE(model->haloSurface());
}

TEST_F(UnplannedCallsTest, UnderTheKillSwitchTheConsentCardStaysWithTheSentence) {
    buildHalo();
    // Opens the consent card with no offer before it, hence fromOffer is false. The result is true
    // here and false below, once recording is paused.
    ASSERT_TRUE(model->flowMap().unplannedCalls().recordNow(clockNow));
    ASSERT_TRUE(shownAs<HaloCallConsent>());
    EXPECT_FALSE(shownAs<HaloCallConsent>()->fromOffer);
    // The switch goes on while the card is already up, so the refusal has to come from pressing
    // record on that card.
    model->setKillSwitchOn(true);

    model->halo().recordFromHaloCallConsent();

    const auto* card = shownAs<HaloCallConsent>();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->refusal, callsPaused);
    EXPECT_EQ(model->lastError(), callsPaused);
    EXPECT_FALSE(model->flowMap().unplannedCalls().recordNow(clockNow));
}

TEST_F(UnplannedCallsTest, TheDetectorsOfferReachesThePanelThroughTheMainThread) {
    auto source = std::make_shared<FakeAudioProcessActivity>();
    buildHalo();
    startCallDetection(source);
    ASSERT_TRUE(model->flowMap().unplannedCalls().detector());
    source->setInput({"zoom"});
    // Ticks at 5, 10, 15, 20 and 25 s with the input held throughout are enough for the detector
    // to report the call. The report is then queued, not shown directly.
    for (double t = 5; t <= 25; t += 5)
        callTickAt(t);
    EXPECT_FALSE(model->haloSurface()) << "the event waits for the main thread";
    settle();
    const auto* offer = shownAs<HaloCallOffer>();
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->platform, ConferencingPlatform::zoom);
}

// A recording panel and a consent card both keep the offer held, so a change of surface is not
// enough to release it. The update note does release it, though the panel is not empty, because an
// offer may replace that note. Once shown, the offer is no longer held.
TEST_F(UnplannedCallsTest, AHeldOfferIsMadeWhenThePanelFreesButNotForAConsentCard) {
    buildHalo();
    HaloConsent consent;
    consent.meetingExternalId = "m-1";
    consent.title = "Standup";
    const Uuid callId = Uuid::random();
    model->setHaloSurface(HaloSurface(HaloRecording{}));
    detect(callId);
    EXPECT_EQ(model->flowMap().unplannedCalls().deferredOffer(),
              (UnplannedCalls::DeferredOffer{callId, ConferencingPlatform::zoom}));

    model->setHaloSurface(HaloSurface(consent));
    settle();
    EXPECT_FALSE(offeredCall());
    EXPECT_TRUE(model->flowMap().unplannedCalls().deferredOffer());

    model->setHaloSurface(HaloSurface(HaloUpdatedNote{"2.4.0", {}}));
    EXPECT_FALSE(offeredCall()) << "never inside the assignment that freed the panel";
    settle();
    EXPECT_EQ(offeredCall(), callId);
    EXPECT_FALSE(model->flowMap().unplannedCalls().deferredOffer());

    const Uuid browserCall = Uuid::random();
    model->setHaloSurface(HaloSurface(HaloRecording{}));
    detect(browserCall, std::nullopt);
    model->setHaloSurface(std::nullopt);
    settle();
    EXPECT_EQ(offeredCall(), browserCall);
}

// The flow alone, over a model a test scripts and a main thread it runs by hand.
class UnplannedCallsOnAScriptedModel : public ::testing::Test {
  protected:
    // A complete set, from which a test can take one part away. The detector factory must exist
    // but may return null, and defaults may be null too. The clock reads localNow afresh at each
    // call.
    UnplannedCalls::Dependencies dependencies() {
        return UnplannedCalls::Dependencies{
            .mainExecutor = main,
            .eventLog = std::make_shared<EventLogRelay>(),
            .callSnapshot = std::make_shared<HaloCallDetectionSnapshot>(),
            .now = [this] { return localNow; },
            .defaults = nullptr,
            .makeDetector =
                [](UnplannedCallDetector::Hooks) { return std::shared_ptr<UnplannedCallDetector>(); }};
    }
    // An offer of the call, opened into its consent card.
    void consentShownFor(const Uuid& callId, std::optional<ConferencingPlatform> platform) {
        if (platform)
            flow->handle(CallEvent::CallDetected{*platform, callId});
        else
            flow->handle(CallEvent::BrowserCallDetected{callId});
        flow->openConsent(localNow);
    }

    // The order of these members matters. flow comes last because building it reads main and
    // scripted, and it is therefore destroyed first, before the model it works on.
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    UnplannedCallModel::Instant localNow = std::chrono::system_clock::time_point(std::chrono::hours(500'000));
    ScriptedUnplannedCallModel scripted;
    std::shared_ptr<UnplannedCalls> flow = std::make_shared<UnplannedCalls>(dependencies(), scripted);
};

TEST_F(UnplannedCallsOnAScriptedModel, AFlowWithoutItsExecutorLogSnapshotClockOrDetectorFactoryIsNeverBuilt) {
    using Dependencies = UnplannedCalls::Dependencies;
    const struct {
        const char* name;
        void (*drop)(Dependencies&);
    } cases[] = {
        {"no main executor", [](Dependencies& deps) { deps.mainExecutor = nullptr; }},
        {"no event log", [](Dependencies& deps) { deps.eventLog = nullptr; }},
        {"no call snapshot", [](Dependencies& deps) { deps.callSnapshot = nullptr; }},
        {"no clock", [](Dependencies& deps) { deps.now = nullptr; }},
        {"no detector factory", [](Dependencies& deps) { deps.makeDetector = nullptr; }},
    };
    for (const auto& c : cases) {
        // The fixture's own flow is built from the same full set, so the exception can only come
        // from the dropped part.
        auto deps = dependencies();
        c.drop(deps);
        EXPECT_THROW((UnplannedCalls{std::move(deps), scripted}), std::invalid_argument) << c.name;
    }
}

TEST_F(UnplannedCallsOnAScriptedModel,
       RecordingTheCallStartsALowerCaseAdhocMeetingOnTheServersClockFromTheMainThread) {
    const struct {
        const char* name;
        std::optional<ConferencingPlatform> platform;
    } cases[] = {
        {"a Zoom call", ConferencingPlatform::zoom},
        {"a browser call", std::nullopt},
    };
    // The model's clock is 120 s ahead of localNow, so comparing startsAt with scripted.now shows
    // which of the two clocks stamped the meeting.
    scripted.now = localNow + std::chrono::seconds(120);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scripted.started.clear();
        const Uuid callId = Uuid::random();
        consentShownFor(callId, c.platform);
        ASSERT_TRUE(scripted.surface && scripted.surface->get<HaloCallConsent>());
        EXPECT_TRUE(scripted.surface->get<HaloCallConsent>()->fromOffer);

        // The card goes and the call counts as answered at once. Only the start is posted, so it
        // needs the drain below.
        flow->recordFromConsent();
        EXPECT_FALSE(scripted.surface);
        EXPECT_TRUE(flow->answered(callId));
        EXPECT_TRUE(scripted.started.empty()) << "the start waits for the main thread";
        main->drain();

        ASSERT_EQ(scripted.started.size(), 1u);
        const std::string& id = scripted.started[0].externalId;
        // The prefix has 6 characters and a UUID written with hyphens has 36, 42 in all.
        ASSERT_EQ(id.size(), 6u + 36u);
        EXPECT_EQ(id.rfind("adhoc-", 0), 0u);
        // The lambda takes unsigned char because std::isupper has undefined behaviour for negative
        // values other than EOF.
        EXPECT_TRUE(std::none_of(id.begin(), id.end(), [](unsigned char ch) { return std::isupper(ch); }))
            << id;
        EXPECT_EQ(scripted.started[0].title, "Recording");
        EXPECT_EQ(scripted.started[0].startsAt, scripted.now);
        // The browser case runs second on the same scripted model, so its empty platform must
        // overwrite the zoom left before it.
        EXPECT_EQ(scripted.callPlatform, std::pair(id, c.platform)) << "no platform forgets the last";
    }
}

TEST_F(UnplannedCallsOnAScriptedModel, AStartPostedBeforeTheFlowWentIsDropped) {
    consentShownFor(Uuid::random(), ConferencingPlatform::teams);
    flow->recordFromConsent();
    // Releases the fixture's reference while the start is still queued. If the queued task kept
    // the flow alive, draining would start a recording, so it must not own the flow.
    flow.reset();
    main->drain();
    EXPECT_TRUE(scripted.started.empty());
}

}  // namespace
}  // namespace ruzovired::testing
