/*
 * Feeds call events to the model and checks which card the halo panel shows, holds back or drops.
 * An event first has to pass the recording checks; then it is offered at once, or held while a
 * question is on the panel and shown when that question goes. Answered calls are remembered by id
 * so they do not return. Most tests hand events straight to the model, while the last one runs the
 * real detector on a fake audio source. Work posted to the main thread needs settle() before the
 * panel is read.
 */
#include <cctype>
#include <functional>

#include "app/model/HaloFlowsFixture.h"
#include "capture/doubles/FakeAudioProcessActivity.h"
#include "meetings/calls/UnplannedCallDetector.h"

namespace ruzovired::testing {
namespace {

using CallEvent = UnplannedCallEvent;
constexpr const char* callsPaused =
    "Recording is paused for your organization \u2014 ask an admin to re-enable it.";

class MenuBarModelUnplannedCalls : public HaloFlowsFixture {
  protected:
    // Without a platform the call is reported as a browser call, which carries only its id.
    // Settling afterwards lets the panel catch up before the caller looks at it.
    void detect(const Uuid& callId,
                std::optional<ConferencingPlatform> platform = ConferencingPlatform::zoom) {
        if (platform)
            model->handleUnplannedCall(CallEvent::CallDetected{*platform, callId});
        else
            model->handleUnplannedCall(CallEvent::BrowserCallDetected{callId});
        settle();
    }
    // Gives nullopt both for an empty panel and for any other card, so a comparison with a call id
    // also proves the kind of card.
    std::optional<Uuid> offeredCall() const {
        const auto* offer = shownAs<HaloCallOffer>();
        return offer ? std::optional(offer->callId) : std::nullopt;
    }
    // A consent card that answers the consent gate: one of the questions a call has to wait
    // behind.
    HaloConsent callsGate() const {
        HaloConsent gate;
        gate.meetingExternalId = "m-1";
        gate.answersConsentGate = true;
        return gate;
    }
};

TEST_F(MenuBarModelUnplannedCalls, ACallThatMayNotBeRecordedIsDroppedNotHeld) {
    const struct {
        const char* name;
        bool paired;
        // Puts the freshly built model into the state that must refuse the call.
        std::function<void(MenuBarModel&)> refuse;
    } cases[] = {
        // First: the fixture's keyring keeps what a paired case stored.
        {"not paired", false, [](MenuBarModel&) {}},
        {"a start in flight", true, [](MenuBarModel& m) { m.setStartingMeetingId("m-1"); }},
        {"a recording running", true, [](MenuBarModel& m) { m.setRecordingMeetingId("m-1"); }},
        {"the kill switch", true, [](MenuBarModel& m) { m.setKillSwitchOn(true); }},
        {"a client too old", true, [](MenuBarModel& m) { m.setClientTooOldLatched(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old model is destroyed before its successor is built on the same fixture, so two
        // never share it.
        model.reset();
        buildHalo(c.paired);
        c.refuse(*model);
        detect(Uuid::random());
        EXPECT_FALSE(model->haloSurface());
        // The second half repeats the call behind a question. An allowed call would be held there,
        // so an empty haloDeferredCallOffer shows that this one was dropped and cannot surface
        // once the state changes.
        model->setHaloSurface(HaloSurface(callsGate()));
        detect(Uuid::random());
        EXPECT_FALSE(model->haloDeferredCallOffer);
    }
}

TEST_F(MenuBarModelUnplannedCalls, ACallBehindAQuestionWaitsForItToGoUnlessTheCallEnded) {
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
        // The end arrives while the call is still held, so it has to remove the held offer;
        // otherwise a finished call would be offered below.
        if (c.callEnds)
            model->handleUnplannedCall(CallEvent::CallEnded{callId});

        // Taking the question away is what releases a held call, and settling lets the release
        // reach the panel.
        model->setHaloSurface(std::nullopt);
        settle();

        EXPECT_EQ(offeredCall(), c.offered ? std::optional(callId) : std::nullopt);
    }
}

TEST_F(MenuBarModelUnplannedCalls, AStuckCardGivesWayAtOnceAndOfTwoHeldCallsTheLatestShows) {
    buildHalo();
    // A stuck-upload card is information rather than a question, so the call replaces it without
    // waiting.
    model->setHaloSurface(HaloSurface(HaloStuckRecording{LibraryRow{Uuid::random()}, 1}));
    const Uuid first = Uuid::random();
    detect(first);
    EXPECT_EQ(offeredCall(), first);

    model->setHaloSurface(HaloSurface(HaloNudge{"m-1"}));
    const Uuid second = Uuid::random();
    const Uuid third = Uuid::random();
    // One held call is kept at a time: the third replaces the second, which is not shown later
    // either.
    detect(second);
    detect(third, std::nullopt);
    model->setHaloSurface(std::nullopt);
    settle();
    EXPECT_EQ(offeredCall(), third);
    EXPECT_FALSE(shownAs<HaloCallOffer>()->platform) << "a browser call";
}

TEST_F(MenuBarModelUnplannedCalls, ACallIsDuringAMeetingOnTheServersClock) {
    buildHalo();
    // The server runs 120 s ahead: a meeting 400 s off is 280 s off on the server's clock.
    poller().snapshot = MeetingPoller::PollSnapshot{{meeting("m-1", 400)}, at(120)};
    // The snapshot takes effect only when a poll outcome is applied, so each change to it is
    // followed by this call.
    model->applyPollOutcome({MeetingPoller::PollOutcome::Polled{1}}, pollers->back());
    // Empties the panel in case the poll put a card there, so the call is offered at once.
    model->setHaloSurface(std::nullopt);
    detect(Uuid::random());
    ASSERT_TRUE(shownAs<HaloCallOffer>());
    EXPECT_TRUE(shownAs<HaloCallOffer>()->duringMeeting);

    // 421 s less the 120 s lead is 301 s, just past the point where 280 s still counted as during
    // the meeting. On the local clock both meetings would be further off than that.
    poller().snapshot = MeetingPoller::PollSnapshot{{meeting("m-1", 421)}, at(120)};
    model->applyPollOutcome({MeetingPoller::PollOutcome::Polled{1}}, pollers->back());
    EXPECT_FALSE(model->haloCallSnapshot().isCalendarMeetingLive(clockNow));
}

TEST_F(MenuBarModelUnplannedCalls, JoiningThePromotedMeetingAsksForItsConsentAndAnyOtherIsAnOffer) {
    buildHalo();
    // The nearer meeting, m-1 at 600 s, becomes the promoted one, while m-2 at 1200 s stays an
    // ordinary calendar entry.
    poll({meeting("m-1", 600), meeting("m-2", 1200)});
    model->setHaloSurface(std::nullopt);
    ASSERT_EQ(model->promotedMeetingId(), "m-1");

    model->handleUnplannedCall(CallEvent::MeetingJoined{ConferencingPlatform::teams, "m-1", Uuid::random()});
    const auto* consent = shownAs<HaloConsent>();
    ASSERT_TRUE(consent);
    EXPECT_EQ(consent->joinedOn, ConferencingPlatform::teams);
    ASSERT_TRUE(consent->card);
    EXPECT_TRUE(consent->card->inCall);
    // Joining counts as an answer to the meeting's nudge, so it need not ask again.
    EXPECT_TRUE(model->haloNudgeAnsweredIds.contains("m-1"));
    EXPECT_EQ(shownEvents().back(), LogEvent::haloSurfaceShown(LogEvent::HaloSurfaceKind::consent,
                                                               LogEvent::HaloSurfaceReason::joined));

    model->setHaloSurface(std::nullopt);
    const Uuid other = Uuid::random();
    // m-2 is not the promoted meeting, so joining it yields a call offer under the call's own id.
    // The meeting is still noted as joined.
    model->handleUnplannedCall(CallEvent::BrowserMeetingJoined{"m-2", other});
    EXPECT_EQ(offeredCall(), other);
    EXPECT_TRUE(model->haloJoinedMeetingIds.contains("m-2"));
}

TEST_F(MenuBarModelUnplannedCalls, ADismissedCallIsNeverOfferedAgain) {
    buildHalo();
    const Uuid callId = Uuid::random();
    detect(callId);
    model->dismissHaloCall();
    EXPECT_FALSE(model->haloSurface());
    EXPECT_TRUE(model->haloCallAnsweredIds.contains(callId));
    // The same id is detected again with an empty panel, so the remembered answer is what keeps
    // the offer away.
    detect(callId);
    EXPECT_FALSE(model->haloSurface());
}

TEST_F(MenuBarModelUnplannedCalls, RecordingTheCallMakesALowerCaseAdhocMeetingOnTheServersClock) {
    buildHalo();
    std::vector<RuzoviredMeeting> started;
    // Stands in for the real start and captures the meeting that would be recorded.
    model->haloCallStartOverrideForTesting = [&](const RuzoviredMeeting& meeting) {
        started.push_back(meeting);
    };
    const Uuid callId = Uuid::random();
    detect(callId);
    // The offer leads to a consent card first; nothing starts until that card is confirmed.
    model->openHaloCallConsent(clockNow);
    ASSERT_TRUE(shownAs<HaloCallConsent>());
    EXPECT_TRUE(shownAs<HaloCallConsent>()->fromOffer);

    model->recordFromHaloCallConsent();

    ASSERT_EQ(started.size(), 1u);
    const std::string& id = started[0].externalId;
    // Six characters for "adhoc-" and 36 for the text form of a UUID.
    ASSERT_EQ(id.size(), 6u + 36u);
    EXPECT_EQ(id.rfind("adhoc-", 0), 0u);
    EXPECT_TRUE(std::none_of(id.begin(), id.end(), [](unsigned char c) { return std::isupper(c); })) << id;
    EXPECT_EQ(started[0].title, "Recording");
    // The start time comes from the poll clock, not clockNow, so it agrees with times that follow
    // the server.
    EXPECT_EQ(started[0].startsAt, model->pollClockNow());
    ASSERT_TRUE(model->haloCallPlatform);
    EXPECT_EQ(model->haloCallPlatform->platform, ConferencingPlatform::zoom);
    EXPECT_TRUE(model->haloCallAnsweredIds.contains(callId));
    EXPECT_FALSE(model->haloSurface());
}

TEST_F(MenuBarModelUnplannedCalls, UnderTheKillSwitchTheConsentCardStaysWithTheSentence) {
    buildHalo();
    // Recording from the halo without a detected call opens the same consent card, with fromOffer
    // false.
    ASSERT_TRUE(model->recordNowFromHalo(clockNow));
    ASSERT_TRUE(shownAs<HaloCallConsent>());
    EXPECT_FALSE(shownAs<HaloCallConsent>()->fromOffer);
    // Switched on only after the card is open, so the refusal has to come from the confirming
    // press. Set any earlier, recordNowFromHalo would refuse and there would be no card, as the
    // last line shows.
    model->setKillSwitchOn(true);

    model->recordFromHaloCallConsent();

    const auto* card = shownAs<HaloCallConsent>();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->refusal, callsPaused);
    EXPECT_EQ(model->lastError(), callsPaused);
    EXPECT_FALSE(model->recordNowFromHalo(clockNow));
}

TEST_F(MenuBarModelUnplannedCalls, TheDetectorsOfferReachesThePanelThroughTheMainThread) {
    auto source = std::make_shared<FakeAudioProcessActivity>();
    buildHalo();
    startCallDetection(source);
    ASSERT_TRUE(model->unplannedCallDetector());
    source->setInput({"zoom"});
    // Five ticks, at 5, 10, 15, 20 and 25 s, give the detector a continued microphone use to judge
    // rather than a single sample.
    for (double t = 5; t <= 25; t += 5)
        callTickAt(t);
    EXPECT_FALSE(model->haloSurface()) << "the event waits for the main thread";
    settle();
    const auto* offer = shownAs<HaloCallOffer>();
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->platform, ConferencingPlatform::zoom);
}

}  // namespace
}  // namespace ruzovired::testing
