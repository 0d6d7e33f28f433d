/*
 * Feeds poll outcomes into a fully built model and checks what each kind changes: the expired
 * session, the kill switch, the error sentence, the meeting rows, the requests sent to the server
 * and the people stored with a recording. Every outcome goes in through the fixture's poll and
 * takes effect by the time settle returns. Several tests apply a series of outcomes to one model,
 * so the order of the steps is part of what they check.
 */
#include "app/model/RecordingFlowsFixture.h"
#include "auth/CredentialItem.h"
#include "model/ModelFlowMap.h"
#include "model/arming/ArmedStarts.h"
#include "model/owed/OwedRequests.h"
#include "model/polling/PollOutcomes.h"
#include "model/services/ServerStack.h"
#include "storage/RecordingStore.h"

namespace ruzovired::testing {
namespace {

using Outcome = MeetingPoller::PollOutcome;

const Outcome pollOutcomePolled{Outcome::Polled{1}};
const Outcome pollOutcomeFailed{Outcome::Failed{"offline"}};
const Outcome pollOutcomeRepair{Outcome::SkippedRepairRequired{}};
const Outcome pollOutcomeDisabled{Outcome::SkippedRecordingDisabled{}};
const Outcome pollOutcomeFromCache{Outcome::FailedFromCache{1}};

constexpr const char* pollOutcomePaused =
    "Recording is paused for your organization \u2014 ask an admin to re-enable it.";

class MenuBarModelPollOutcome : public RecordingFlowsFixture {};

TEST_F(MenuBarModelPollOutcome, OnlyAPolledOutcomeEndsTheExpiredSessionThatARepairOutcomeStarted) {
    auto& built = buildFlows();
    // The steps build on each other and cannot be reordered. The same failure appears twice:
    // before the repair outcome it leaves the session valid, after it the session stays expired,
    // so a failure neither starts nor ends the state.
    const struct {
        const char* name;
        Outcome outcome;
        bool expired;
    } steps[] = {
        {"a failure says nothing", pollOutcomeFailed, false},
        {"repair required", pollOutcomeRepair, true},
        {"still expired through a failure", pollOutcomeFailed, true},
        {"still expired through the cache", pollOutcomeFromCache, true},
        {"a polled outcome ends it", pollOutcomePolled, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        poll({}, step.outcome);
        settle();
        EXPECT_EQ(built.sessionExpired(), step.expired);
    }
}

TEST_F(MenuBarModelPollOutcome, RecordingDisabledStopsTheRecordingOnceAndWithdrawsTheQuestion) {
    auto& built = buildFlows();
    session().running = true;
    built.setRecordingMeetingId("m-1");
    built.setPendingConsent(meeting("m-2", 600));

    poll({}, pollOutcomeDisabled);
    settle();
    // Repeated on purpose: the switch is already on, so this second outcome must not stop the
    // session again, and the journal still holds one stop.
    poll({}, pollOutcomeDisabled);
    settle();

    EXPECT_EQ(std::count(journal->begin(), journal->end(), "session stop killSwitch"), 1);
    EXPECT_FALSE(built.recordingMeetingId());
    EXPECT_FALSE(built.pendingConsent());
    EXPECT_TRUE(built.killSwitchOn());
    EXPECT_TRUE(built.flowMap().pollOutcomes().killSwitchMirror().isDisabled());
}

TEST_F(MenuBarModelPollOutcome, TheFirstPolledOutcomeAfterTheSwitchClearsOnlyThePausedSentence) {
    const struct {
        const char* name;
        std::optional<std::string> before;
        std::optional<std::string> after;
    } cases[] = {
        {"the paused sentence goes", pollOutcomePaused, std::nullopt},
        {"another sentence stays", "Could not reach Orvik to authorize this recording.",
         "Could not reach Orvik to authorize this recording."},
    };
    auto& built = buildFlows();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        poll({}, pollOutcomeDisabled);
        settle();
        // Written after the switch is on, which replaces whatever sentence the disabled outcome
        // left. The polled outcome then meets exactly the text of this case.
        built.setLastError(c.before);
        poll({}, pollOutcomePolled);
        settle();
        EXPECT_FALSE(built.killSwitchOn());
        EXPECT_EQ(built.lastError(), c.after);
    }
}

TEST_F(MenuBarModelPollOutcome, AFailureUnderTheSwitchReappliesTheMeetingsUnarmedAndDrainsNothing) {
    auto& built = buildFlows();
    // The meeting already has a yes on record, so the row's false willRecord below cannot be put
    // down to an unanswered question; the switch is what holds it back.
    decide("m-1", ConsentOutcome::record);
    poll({}, pollOutcomeDisabled);
    settle();
    const auto before = server.requests().size();

    poll({meeting("m-1", 600)}, pollOutcomeFailed);
    settle();

    EXPECT_TRUE(built.killSwitchOn());
    EXPECT_TRUE(built.flowMap().armedStarts().tasks().empty());
    ASSERT_EQ(built.meetings().rows().size(), 1u);
    EXPECT_FALSE(built.meetings().rows().front().willRecord);
    EXPECT_EQ(server.requests().size(), before) << "no feed drain, no owed pass, no sweep";
}

TEST_F(MenuBarModelPollOutcome, APolledPassDrainsRevocationsThenTranscripts) {
    auto& built = buildFlows();
    const auto before = server.requests().size();

    poll({}, pollOutcomePolled);
    settle();

    std::vector<std::string> paths;
    const auto seen = server.requests();
    // Skips the requests made while the flows were built, so the list holds this pass alone.
    for (auto request = seen.begin() + static_cast<std::ptrdiff_t>(before); request != seen.end(); ++request)
        paths.push_back(request->method + " " + request->path());
    const std::vector<std::string> expected{"GET /api/ruzovired/revocations",
                                            "GET /api/ruzovired/transcripts"};
    // Comparing the whole list fixes the order and also rules out any further request, such as one
    // for an owed retirement.
    EXPECT_EQ(paths, expected);
    EXPECT_TRUE(built.flowMap().owedRequests().tasks().empty())
        << "the owed pass removed itself; no replay was due";
}

TEST_F(MenuBarModelPollOutcome, EnrichmentNamesTheOtherAttendeesButNeverTheUser) {
    // Saved before the flows are built, so the user's address is known when the attendees are
    // compared with it.
    store->save(CredentialItem::identityEmail, "me@example.com");
    auto& built = buildFlows();
    // Enrichment needs a stored recording to attach people to. It is begun under the same id as
    // the polled meeting, given some audio and finalized before the poll arrives.
    const Uuid item = built.flowMap().serverStack().recordingStore()->begin("m-1", "Planning").id;
    const std::string audio = "audio of the planning meeting";
    built.flowMap().serverStack().recordingStore()->appendChannel(
        RecordingChannel::me, item, std::vector<std::uint8_t>(audio.begin(), audio.end()));
    built.flowMap().serverStack().recordingStore()->finalize(item, 60);
    auto planned = meeting("m-1", -3000);
    // The first attendee carries the saved identity's address and is left out. The second remains,
    // and it is stored by name, Ana, not by address.
    planned.attendees =
        std::vector<RuzoviredMeeting::Attendee>{{"me@example.com", "Me"}, {"ana@example.com", "Ana"}};

    poll({planned}, pollOutcomePolled);
    settle();

    const auto people = built.flowMap().serverStack().recordingStore()->readPeople({item});
    ASSERT_TRUE(people.contains(item));
    EXPECT_EQ(people.at(item), std::vector<std::string>{"Ana"});
}

}  // namespace
}  // namespace ruzovired::testing
