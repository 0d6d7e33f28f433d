/*
 * Drives StatusMenuFlow on its own through the entries a menu press would call. A test first sets
 * up the scripted model, then calls the flow, and finally compares what the model, the Halo double
 * and the log recorded. Work that the flow hands to an executor does nothing until the test drains
 * it, the worker before the main one, so a test can stop between the two steps or drop the flow
 * there. Most entries are run from a table of cases over one shared flow, which is why those loops
 * clear the recorded calls and the error each time round.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "halo/doubles/RecordingHaloModel.h"
#include "meetings/doubles/RecordingMeetingHider.h"
#include "model/HaloMenuActionsTable.h"
#include "model/doubles/ScriptedStatusMenuModel.h"
#include "model/menu/StatusMenuFlow.h"
#include "support/doubles/ManualExecutor.h"
#include "updates/doubles/RecordingSoftwareUpdater.h"

namespace ruzovired::testing {
namespace {

using Calls = std::vector<std::string>;
using Instant = StatusMenuFlow::Instant;

// Only the id and a title derived from it are filled in, so "m-2" gives "Planning m-2"; the other
// fields keep their defaults.
UpcomingMeetingRow row(const std::string& id) {
    UpcomingMeetingRow made;
    made.meetingExternalId = id;
    made.title = "Planning " + id;
    return made;
}

// The status menu on its own: a scripted model, the Halo's recording model, executors drained by
// hand, an updater the test installs and the sections it answers with.
class StatusMenuFlowTest : public ::testing::Test {
  protected:
    // The lambdas capture the fixture and read its fields when they are called, not when the flow
    // is built. A test may therefore change the clock, the updater or the consent flag after the
    // first flow() and the same flow sees it. Each call returns a full new set, so a test can also
    // strip or move one freely.
    StatusMenuFlow::Dependencies dependencies() {
        return {.mainExecutor = main,
                .background = background,
                .now = [this] { return clockNow; },
                .updater = [this] { return updater; },
                .sections =
                    [this](const HaloMenuMeetings::Request& request) {
                        // The request is kept before the empty sections are returned: the tests
                        // look at what the flow asked for, not at what a menu would show.
                        requests.push_back(request);
                        return HaloMenuMeetings::Sections{};
                    },
                .consentGateCardCanShow = [this] { return consentCardMayShow; }};
    }
    // Built on first use, so a test can script the model beforehand, and the same object is
    // returned until dropFlow(). Calling it after dropFlow() would build a new flow, which is why
    // the tests that drop it touch only the model and the executors afterwards.
    StatusMenuFlow& flow() {
        if (!flow_)
            flow_ = std::make_shared<StatusMenuFlow>(dependencies(), model, halo);
        return *flow_;
    }
    // The worker goes first because its tasks leave their outcome on the main executor. It is one
    // pass over each: work that a main task sent back to the worker would still be waiting.
    void drain() {
        background->drain();
        main->drain();
    }
    void dropFlow() { flow_.reset(); }

    // Stands still unless a test changes it, so nothing here depends on the real time.
    Instant clockNow = Instant(std::chrono::seconds(1'800'000'000));
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> background = std::make_shared<ManualExecutor>();
    // Empty until a test installs one, which is how the case of no updater is played.
    std::shared_ptr<SoftwareUpdating> updater;
    std::vector<HaloMenuMeetings::Request> requests;
    bool consentCardMayShow = true;
    ScriptedStatusMenuModel model;
    RecordingHaloModel halo;
    LogCapture logs;

  private:
    // Declared last, so it is destroyed first, while the model, the Halo and the executors it was
    // built with still exist.
    std::shared_ptr<StatusMenuFlow> flow_;
};

// The menu was opened on "m-1" but the model has moved on to "m-2". Each action has to compare the
// id it is given with the current meetings and refuse, not act on whatever is next.
TEST_F(StatusMenuFlowTest, AMeetingActionOnAMeetingThatMovedRefusesWithTheMenuChangedSentence) {
    model.next = row("m-2");
    model.list = MeetingListState::checked({row("m-2")});
    // Only "m-2" would get a card. An action that fell back to the current meeting would therefore
    // succeed and show up in the recorded calls.
    model.offer = [](const UpcomingMeetingRow& offered) {
        return offered.meetingExternalId == "m-2" ? std::optional(HaloConsent{}) : std::nullopt;
    };
    const struct {
        const char* name;
        bool (*act)(StatusMenuFlow&);
    } cases[] = {
        {"record the armed meeting",
         [](StatusMenuFlow& menu) { return menu.recordMeetingFromHaloMenu("m-1"); }},
        {"skip the armed meeting", [](StatusMenuFlow& menu) { return menu.skipMeetingFromHaloMenu("m-1"); }},
        {"record a chosen meeting",
         [](StatusMenuFlow& menu) { return menu.recordChosenMeetingFromHaloMenu("m-1"); }},
    };
    for (const auto& c : cases) {
        model.error.reset();
        model.calls.clear();
        halo.calls.clear();
        EXPECT_FALSE(c.act(flow())) << c.name;
        EXPECT_EQ(model.error, std::optional<std::string>(menuChangedSentence)) << c.name;
        EXPECT_EQ(model.calls, Calls{}) << c.name;
        EXPECT_EQ(halo.calls, Calls{}) << c.name << ": nothing was skipped or answered";
    }
}

// The counterpart with an id that still matches. The two ways of recording leave different surface
// calls, while a skip goes to the Halo's model and so is counted there, not in the model's calls.
TEST_F(StatusMenuFlowTest, TheMeetingTheMenuShowedOpensItsCardOrIsSkipped) {
    model.next = row("m-1");
    model.list = MeetingListState::checked({row("m-1")});
    model.offer = [](const UpcomingMeetingRow&) { return std::optional(HaloConsent{}); };
    EXPECT_TRUE(flow().recordMeetingFromHaloMenu("m-1"));
    EXPECT_TRUE(flow().recordChosenMeetingFromHaloMenu("m-1"));
    EXPECT_TRUE(flow().skipMeetingFromHaloMenu("m-1"));
    EXPECT_EQ(model.calls, (Calls{"surface shown menu", "surface shown chosen"}));
    EXPECT_EQ(halo.count("skipNextMeeting"), 1);
    EXPECT_FALSE(model.error.has_value());
}

// The conditions are added one at a time: an error alone, then a next meeting, then a card offered
// for it. The model's calls are never cleared in between, so the single "surface set" at the end
// also proves that the two refused attempts set nothing.
TEST_F(StatusMenuFlowTest, ARefusalGoesOnTheNextMeetingsCardOnlyWhenOneIsOffered) {
    model.error = "Orvik didn't start recording";
    EXPECT_FALSE(flow().showHaloMenuRefusal()) << "no next meeting";
    model.next = row("m-1");
    EXPECT_FALSE(flow().showHaloMenuRefusal()) << "no card offered for it";
    model.offer = [](const UpcomingMeetingRow&) { return std::optional(HaloConsent{}); };
    EXPECT_TRUE(flow().showHaloMenuRefusal());
    EXPECT_EQ(model.calls, Calls{"surface set"});
}

// With refusals {"first", "second"} the error becomes "first" and the meetings pane opens; with
// none the error stays empty and no pane opens. The recorded list is refreshed in both cases.
TEST_F(StatusMenuFlowTest, RetryingFailedUploadsRefreshesAndReportsTheFirstRefusal) {
    const struct {
        const char* name;
        std::vector<std::string> refusals;
        Calls calls;
        std::optional<std::string> error;
    } cases[] = {
        {"all retried", {}, {"retry every failed", "refresh recorded"}, std::nullopt},
        {"two refused",
         {"first", "second"},
         {"retry every failed", "refresh recorded", "meetings pane"},
         "first"},
    };
    for (const auto& c : cases) {
        model.calls.clear();
        model.error.reset();
        flow().retryFailedUploadsFromHaloMenu();
        // The retry ends only when the test calls this, and the refusals passed in are the ones
        // the flow has to report.
        model.retryDone(c.refusals);
        EXPECT_EQ(model.calls, c.calls) << c.name;
        EXPECT_EQ(model.error, c.error) << c.name;
    }
}

// When the library cannot be read there is nothing to refresh, so only the pane opens. The second
// half ends the retry after the flow is gone: the callback left with the model must neither use
// the flow nor change the model.
TEST_F(StatusMenuFlowTest, AnUnreadableLibraryOpensTheMeetingsPaneAndAGoneFlowIgnoresTheRetrysEnd) {
    model.retryRun = UploadRetry::EveryRun::libraryUnreadable;
    flow().retryFailedUploadsFromHaloMenu();
    EXPECT_EQ(model.calls, (Calls{"retry every failed", "meetings pane"}));
    model.calls.clear();
    dropFlow();
    model.retryDone({"refused"});
    EXPECT_EQ(model.calls, Calls{});
    EXPECT_FALSE(model.error.has_value());
}

// Three outcomes mean the meeting is no longer there: it was hidden, the refusal says it was not
// found, or the server answered 404. All of them poll and leave no error. A 500 or a forbidden
// answer does the opposite: no poll, because the meeting is still there, and an error for the
// user.
TEST_F(StatusMenuFlowTest, HidingPollsAgainOnceTheMeetingIsGoneAndSaysSoWhenItCouldNotHide) {
    const struct {
        const char* name;
        std::optional<MeetingHideError> failure;
        Calls calls;
        bool couldNotHide;
    } cases[] = {
        {"hidden", std::nullopt, {"poll"}, false},
        {"not found", MeetingHideError::refused(MeetingHideErrorKind::meetingNotFound), {"poll"}, false},
        {"server 404", MeetingHideError::server(404), {"poll"}, false},
        {"server 500", MeetingHideError::server(500), {}, true},
        {"forbidden", MeetingHideError::refused(MeetingHideErrorKind::forbidden), {}, true},
    };
    for (const auto& c : cases) {
        // A new hider for each case keeps its call count at one.
        auto hider = std::make_shared<RecordingMeetingHider>();
        hider->failWith(c.failure);
        model.hider = hider;
        model.calls.clear();
        model.error.reset();
        flow().hideMeetingFromHaloMenu("m-1");
        EXPECT_EQ(model.calls, Calls{}) << c.name << ": the server call runs on a worker";
        drain();
        EXPECT_EQ(hider->calls().size(), 1u) << c.name;
        EXPECT_EQ(model.calls, c.calls) << c.name;
        EXPECT_EQ(model.error.has_value(), c.couldNotHide) << c.name;
    }
}

// Without a hider the failure is reported at once and no work is queued. With one, the flow is
// dropped halfway through.
TEST_F(StatusMenuFlowTest, HidingWithoutAClientOrAfterTheFlowWentChangesNothingElse) {
    flow().hideMeetingFromHaloMenu("m-1");
    EXPECT_EQ(model.error, std::optional<std::string>("Couldn\u2019t hide that meeting."));
    EXPECT_EQ(background->pending(), 0u);
    model.error.reset();
    model.hider = std::make_shared<RecordingMeetingHider>();
    flow().hideMeetingFromHaloMenu("m-1");
    // Only the worker is drained, so the hide call is over and its outcome waits on the main
    // executor when the flow goes. Draining both here would deliver the outcome to a live flow.
    background->drain();
    dropFlow();
    main->drain();
    EXPECT_EQ(model.calls, Calls{});
    EXPECT_FALSE(model.error.has_value());
}

// The same three actions run twice. With nothing installed each one leaves a single "pairing" log
// message, three in all, and queues nothing; once the updater, the notice placer and the
// revocation notice exist, each is used exactly once.
TEST_F(StatusMenuFlowTest, WhatLiesOutsideTheModelIsUsedOnceThereAndLoggedUntilThen) {
    flow().checkForUpdatesFromMenu();
    flow().placeRefusedPressNoticeFromMenu("Orvik didn't skip the meeting", "Because.");
    flow().announceTranscriptRevoked({"m-1", "Planning"});
    EXPECT_EQ(background->pending(), 0u);
    EXPECT_EQ(logs.messagesIn("pairing").size(), 3u);

    auto running = std::make_shared<RecordingSoftwareUpdater>();
    // The flow already exists by now. It finds the updater because it asks the lookup again at
    // each check.
    updater = running;
    Calls placed;
    flow().setPlaceRefusedPressNotice([&](const std::string& title, const std::string& sentence) {
        placed.push_back(title + " | " + sentence);
    });
    std::vector<RevocationSyncLoop::Notice> revoked;
    model.revocationNotice = [&](const RevocationSyncLoop::Notice& notice) { revoked.push_back(notice); };
    flow().checkForUpdatesFromMenu();
    flow().placeRefusedPressNoticeFromMenu("Orvik didn't skip the meeting", "Because.");
    flow().announceTranscriptRevoked({"m-1", "Planning"});
    EXPECT_TRUE(revoked.empty()) << "the notice waits on the notification server, so a worker places it";
    drain();
    EXPECT_EQ(running->checks, 1);
    EXPECT_EQ(placed, Calls{"Orvik didn't skip the meeting | Because."});
    EXPECT_EQ(revoked, (std::vector<RevocationSyncLoop::Notice>{{"m-1", "Planning"}}));
}

// Both conditions are needed: the sign-in window is closed and a phase is running. A default
// SignInPhase counts as not running, so "closed and over" shows nothing.
TEST_F(StatusMenuFlowTest, AClosedSignInShowsInTheMenuOnlyWhileItRuns) {
    const struct {
        const char* name;
        SignInPhase phase;
        bool closed;
        bool shown;
    } cases[] = {
        {"closed while waiting for the browser", SignInPhase{SignInPhase::WaitingForBrowser{}}, true, true},
        {"closed while registering", SignInPhase{SignInPhase::Registering{}}, true, true},
        {"open while waiting", SignInPhase{SignInPhase::WaitingForBrowser{}}, false, false},
        {"closed and over", SignInPhase{}, true, false},
    };
    for (const auto& c : cases) {
        model.phase = c.phase;
        model.signInClosed = c.closed;
        EXPECT_EQ(flow().inputs(clockNow).closedSignIn.has_value(), c.shown) << c.name;
    }
}

// Each case after the first changes one condition from the scripted model's defaults, so a wrong
// answer points at the condition that was ignored.
TEST_F(StatusMenuFlowTest, TheSectionsAreAskedWithTheRecordingAllowedOnlyWhenNothingStandsInTheWay) {
    const struct {
        const char* name;
        void (*set)(ScriptedStatusMenuModel&);
        bool canRecord;
    } cases[] = {
        {"paired and idle", [](ScriptedStatusMenuModel&) {}, true},
        {"unpaired", [](ScriptedStatusMenuModel& m) { m.paired = false; }, false},
        {"kill switch on", [](ScriptedStatusMenuModel& m) { m.killSwitch = true; }, false},
        {"a live session", [](ScriptedStatusMenuModel& m) { m.live = true; }, false},
        {"a start under way", [](ScriptedStatusMenuModel& m) { m.starting = "m-1"; }, false},
    };
    for (const auto& c : cases) {
        // The model and the flow are made anew for each case, so a flag set by one cannot reach
        // the next. The request list belongs to the fixture and has to be cleared by hand.
        ScriptedStatusMenuModel scripted;
        c.set(scripted);
        requests.clear();
        StatusMenuFlow menu(dependencies(), scripted, halo);
        menu.meetings(clockNow);
        ASSERT_EQ(requests.size(), 1u) << c.name;
        EXPECT_EQ(requests.front().canRecord, c.canRecord) << c.name;
    }
}

// Each case removes one dependency from an otherwise complete set, so the exception can only come
// from that one. A missing lookup is thus refused at construction and not found at the first menu
// press.
TEST_F(StatusMenuFlowTest, TheFlowIsNotBuiltWithoutWhatItNeeds) {
    const struct {
        const char* name;
        void (*strip)(StatusMenuFlow::Dependencies&);
    } cases[] = {
        {"no main executor", [](StatusMenuFlow::Dependencies& deps) { deps.mainExecutor.reset(); }},
        {"no background", [](StatusMenuFlow::Dependencies& deps) { deps.background.reset(); }},
        {"no clock", [](StatusMenuFlow::Dependencies& deps) { deps.now = nullptr; }},
        {"no updater lookup", [](StatusMenuFlow::Dependencies& deps) { deps.updater = nullptr; }},
        {"no sections", [](StatusMenuFlow::Dependencies& deps) { deps.sections = nullptr; }},
        {"no consent gate check",
         [](StatusMenuFlow::Dependencies& deps) { deps.consentGateCardCanShow = nullptr; }},
    };
    for (const auto& c : cases) {
        auto deps = dependencies();
        c.strip(deps);
        EXPECT_THROW(StatusMenuFlow(std::move(deps), model, halo), std::invalid_argument) << c.name;
    }
}

}  // namespace
}  // namespace ruzovired::testing
