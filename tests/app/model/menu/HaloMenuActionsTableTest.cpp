/*
 * Builds the status menu's action table over a real model, fires its closures and checks what
 * changed in the model, the stores or the loopback server. Rows of MenuActionCase hold an arrange,
 * a fire and an expect step, and one parameterized test runs them in that order on a fresh
 * fixture. Effects that leave the model land in the fixture's counters and vectors, which the
 * expect steps read. Work that goes on after a closure returns needs settle() before its outcome
 * is read. The separate tests at the end cover the completeness of the table, refused and
 * overlapping retries, and a model that lacks its store or its hide client.
 */
#include <filesystem>
#include <thread>

#include "app/model/HaloFlowsFixture.h"
#include "common/Patience.h"
#include "consent/AuthorizationStore.h"
#include "halo/HaloModel.h"
#include "menubar/HaloMenuTarget.h"
#include "model/HaloMenuActionsTable.h"
#include "model/ModelFlowMap.h"
#include "model/account/SignOutFlow.h"
#include "model/autostop/AutoStopFlow.h"
#include "model/menu/StatusMenuFlow.h"
#include "model/owed/OwedRequests.h"
#include "model/recording/ConsentGate.h"
#include "model/services/ServerStack.h"
#include "model/signin/BrowserSignIn.h"
#include "model/signin/SignInCard.h"
#include "model/uploads/UploadRetry.h"
#include "storage/RecordingStore.h"
#include "updates/doubles/RecordingSoftwareUpdater.h"
#include "upload/UploadRetryGate.h"
#include "upload/UploadState.h"

namespace ruzovired::testing {
namespace {

// Used both to stub the server's answer and to count requests, so the two can't drift apart. The
// path carries m-1, so a hide of another meeting would be neither answered nor counted here.
constexpr const char* hidePath = "/api/ruzovired/meetings/m-1/hide";

// The status menu's table over the model as the application builds it (its own flows, real stores,
// the loopback server), with what lies outside the model recorded: the Settings window, the press
// notices, the Halo's stop card, the updater, the browser and the quit.
class MenuActionsOnTheModel : public HaloFlowsFixture {
  public:
    // The settings window hook and the launcher are in place before buildHalo() runs, and wire()
    // follows because its hooks are set on the flows of a model that already exists.
    void SetUp() override {
        // The comma operator counts the opening and then returns true, so the lambda's result is a
        // plain success and not the running count.
        openSettingsWindow = [this](MenuBarModel&) { return ++settingsOpened, true; };
        // Launching this touches a file in the test's data directory, which gives waitForFile()
        // something to look for as proof that the launcher ran.
        notificationSettings =
            SettingsLauncher{"/usr/bin/touch", {(dataHome.path() / "notification-settings").string()}};
        wire(buildHalo());
    }
    // What lies outside the model goes to the test.
    void wire(MenuBarModel& built) {
        // These hooks belong to one model's flows. A test that builds another model has to call
        // wire() again, or its presses and stop cards would not reach the fixture.
        built.statusMenu().setPlaceRefusedPressNotice(
            [this](const std::string& title, const std::string& sentence) {
                pressNotices.push_back(title + " | " + sentence);
            });
        built.halo().setShowHaloStopCard([this] { ++stopCards; });
    }

    // The table of a menu that showed m-1 as the armed meeting and the consent gate, m-2 as skipped.
    HaloMenuActions actions() {
        // The ids are literals, not read from the model, so a case about a meeting must first
        // arrange meetings or decisions that match them. The table is made from the status menu of
        // whatever model is current, so call this after any rebuild.
        return haloMenuActions(
            model->statusMenu(), [this] { ++menuOpenings; }, "m-1", "m-2", "m-1");
    }

    // m-1 starts in a minute and has a join link; m-2 starts in half an hour.
    void twoMeetings() {
        auto first = meeting("m-1", 60);
        first.conferencingUrl = "https://meet.example/m-1";
        // With both starts ahead, 60 s and 1800 s, m-1 is the next meeting. Cases that expect a
        // card or a link for the armed meeting depend on that.
        poll({first, meeting("m-2", 1800)});
    }
    // A finalized recording of m-1 whose upload was given up; its authorization is kept in the ledger
    // when `authorized`.
    Uuid givenUpUpload(bool authorized = true) {
        // Dereferences the store, so the model must have been built with a server stack.
        auto& recordings = *model->flowMap().serverStack().recordingStore();
        const Uuid id = storedRecording(*model, "m-1");
        recordings.finalize(id, 60);
        // The recording names auth-1 in both variants. What `authorized` changes is whether the
        // ledger can produce an authorization under that name.
        recordings.bindAuthorization(id, "auth-1", "srv-1", std::nullopt);
        // The terminal phase is what marks the upload as given up, and so makes it one that the
        // retry picks up.
        recordings.setUploadState(UploadState{.phase = UploadPhase::terminal}, id);
        if (!authorized)
            return id;
        // The ids repeat those bound to the recording above, auth-1 and srv-1, while the ledger
        // files the entry under the meeting's external id, m-1. A mismatch would leave the retry
        // without a usable authorization.
        RecordingAuthorization usable;
        usable.authorizationId = "auth-1";
        usable.meetingId = "srv-1";
        usable.assertedAt = clockNow;
        usable.expiresAt = at(3600);
        model->flowMap().serverStack().authorizations()->save(usable, "m-1");
        return id;
    }
    // A recording of m-1 under way that an ended call paused for its undo window.
    void autoStoppedRecording() {
        // The session has its item and its running flag, and the model its recording meeting,
        // before the call's end is reported. callDidEnd() comes last so that it finds a recording
        // to stop.
        const Uuid item = storedRecording(*model, "m-1");
        session().currentItemId = item;
        session().running = true;
        model->setRecordingMeetingId("m-1");
        model->flowMap().autoStop().callDidEnd();
    }
    // Each POST to the hide path gets this same answer. The lambda keeps its own copy, since it
    // runs after this method has returned.
    void answerHide(LoopbackAnswer answer) {
        server.respond("POST", hidePath, [answer](const RecordedRequest&) { return answer; });
    }
    // Empty when no surface is shown or when the surface is another kind of card. The card is
    // copied out because `surface` is a local, and a pointer into it would dangle after the
    // return.
    std::optional<HaloConsent> shownConsent() const {
        const auto surface = model->haloSurface();
        const auto* consent = surface ? surface->get<HaloConsent>() : nullptr;
        return consent ? std::optional(*consent) : std::nullopt;
    }
    // The launched command may finish after the action has returned, so this polls on the real
    // steady clock, not the test's clock. The last check after the loop decides the result, so a
    // file that appears right at the deadline still counts.
    bool waitForFile(const std::filesystem::path& file) const {
        const auto deadline = std::chrono::steady_clock::now() + ruzovired::testing::kPatience;
        while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return std::filesystem::exists(file);
    }

    using HaloFlowsFixture::clockNow;
    using HaloFlowsFixture::dataHome;
    using HaloFlowsFixture::decide;
    using HaloFlowsFixture::logs;
    using HaloFlowsFixture::model;
    using HaloFlowsFixture::openedURLs;
    using HaloFlowsFixture::poller;
    using HaloFlowsFixture::requests;
    using HaloFlowsFixture::session;
    using HaloFlowsFixture::settle;
    using HaloFlowsFixture::signOutAlertsShown;
    using HaloFlowsFixture::store;
    using HaloFlowsFixture::terminations;
    using HaloFlowsFixture::updater;
    int settingsOpened = 0;
    int stopCards = 0;
    int menuOpenings = 0;
    std::vector<std::string> pressNotices;
    // Kept apart from `updater`, which a case has to set itself. The row that expects the "no
    // updater runs" log line relies on none being set by default.
    std::shared_ptr<RecordingSoftwareUpdater> recordingUpdater = std::make_shared<RecordingSoftwareUpdater>();
};

using Model = MenuActionsOnTheModel;

// One row of the tables below, filled by position: test name, arrange, fire, expect. The lambdas
// stand outside the fixture class, which is why the fixture makes the base members they use
// public.
struct MenuActionCase {
    const char* name;
    std::function<void(Model&)> arrange;
    std::function<void(const HaloMenuActions&)> fire;
    std::function<void(Model&)> expect;
};

void nothingToArrange(Model&) {}

// Checks the chosen pane and the window together, since setting the pane alone would show the user
// nothing. The count must be exactly 1, which holds because each case gets its own fixture.
void expectPane(Model& m, SettingsPane pane) {
    EXPECT_EQ(m.model->settingsPane(), pane);
    EXPECT_EQ(m.settingsOpened, 1) << "the Settings window opens on it";
}

const MenuActionCase accountCases[] = {
    {"OpenOrvikOpensTheWorkspaceInTheBrowser", nothingToArrange, [](auto& a) { a.onOpenOrvik(); },
     [](Model& m) { EXPECT_EQ(m.openedURLs, std::vector<std::string>{"http://127.0.0.1:9/"}); }},
    {"MeetingsOpensTheMeetingsPane", nothingToArrange, [](auto& a) { a.onOpenMeetings(); },
     [](Model& m) { expectPane(m, SettingsPane::meetings); }},
    {"SettingsOpensTheGeneralPane", nothingToArrange, [](auto& a) { a.onOpenSettings(); },
     [](Model& m) { expectPane(m, SettingsPane::general); }},
    {"NotificationSettingsOpensTheNotificationsPane", nothingToArrange,
     [](auto& a) { a.onOpenSettingsPane(SettingsPane::notifications); },
     [](Model& m) { expectPane(m, SettingsPane::notifications); }},
    {"CheckForUpdatesStartsACheckOnTheRunningUpdater", [](Model& m) { m.updater = m.recordingUpdater; },
     [](auto& a) { a.onCheckForUpdates(); }, [](Model& m) { EXPECT_EQ(m.recordingUpdater->checks, 1); }},
    {"CheckForUpdatesWithoutAnUpdaterIsLogged", nothingToArrange, [](auto& a) { a.onCheckForUpdates(); },
     [](Model& m) { EXPECT_TRUE(m.logs.contains("no updater runs; the update check was not started")); }},
    {"SignOutAsksFirst", nothingToArrange, [](auto& a) { a.onSignOut(); },
     [](Model& m) {
         // Both checks are needed: an alert would also be counted if the sign-out went ahead
         // without waiting for the answer.
         EXPECT_EQ(m.signOutAlertsShown.size(), 1u);
         EXPECT_TRUE(m.model->isPaired()) << "declined: still signed in";
     }},
    {"StartOverSignsOutWithoutAsking", nothingToArrange, [](auto& a) { a.onStartOver(); },
     [](Model& m) {
         // Signing out may still be under way when the closure returns. After settling, both the
         // paired state and the stored refresh token must be gone, because a token left behind
         // would outlive the sign-out.
         m.settle();
         EXPECT_FALSE(m.model->isPaired());
         EXPECT_FALSE(m.store->load(CredentialItem::refreshToken));
     }},
    {"QuitEndsTheApplication", nothingToArrange, [](auto& a) { a.onQuit(); },
     [](Model& m) { EXPECT_EQ(m.terminations, 1); }},
    {"DismissClearsTheError", [](Model& m) { m.model->setLastError("Something went wrong."); },
     [](auto& a) { a.onDismissError(); }, [](Model& m) { EXPECT_FALSE(m.model->lastError()); }},
};

const MenuActionCase signInCases[] = {
    {"SignInOpensTheBrowserAndTheSignInCard", nothingToArrange, [](auto& a) { a.onSignIn(); },
     [](Model& m) {
         EXPECT_TRUE(m.model->signInPhase().is<SignInPhase::WaitingForBrowser>());
         // Stops the case before the optional is dereferenced below. ASSERT_TRUE leaves only this
         // lambda, which works because the lambda returns void.
         ASSERT_TRUE(m.model->flowMap().signIn().pendingAuthorizeURL());
         // The expected address is taken from the sign-in flow itself, so the check is that the
         // browser got exactly the page the flow is waiting on.
         EXPECT_EQ(m.openedURLs,
                   std::vector<std::string>{*m.model->flowMap().signIn().pendingAuthorizeURL()});
         EXPECT_TRUE(m.model->flowMap().signInCard().attempted());
     }},
    {"SignInAgainDoesTheSame", nothingToArrange, [](auto& a) { a.onSignInAgain(); },
     [](Model& m) {
         EXPECT_TRUE(m.model->signInPhase().is<SignInPhase::WaitingForBrowser>());
         EXPECT_EQ(m.openedURLs.size(), 1u);
     }},
    {"FinishSigningInBringsTheClosedCardBack", [](Model& m) { m.model->flowMap().signInCard().keepAway(); },
     [](auto& a) { a.onFinishSigningIn(); },
     [](Model& m) {
         EXPECT_TRUE(m.model->flowMap().signInCard().attempted());
         // A card that was attempted but still counted as closed by the user would stay away, so
         // this flag has to be reset as well.
         EXPECT_FALSE(m.model->flowMap().signInCard().closedByUser());
     }},
    {"ReopenSignInOpensTheSamePageAgain",
     [](Model& m) {
         m.model->halo().beginSignInFromHalo();
         // Beginning the sign-in already opened the page once. Clearing the list leaves only what
         // the reopen action opens, so one entry is expected below and not two.
         m.openedURLs.clear();
     },
     [](auto& a) { a.onReopenSignIn(); },
     [](Model& m) {
         ASSERT_TRUE(m.model->flowMap().signIn().pendingAuthorizeURL());
         EXPECT_EQ(m.openedURLs,
                   std::vector<std::string>{*m.model->flowMap().signIn().pendingAuthorizeURL()});
     }},
    {"CancelSignInAbandonsIt", [](Model& m) { m.model->halo().beginSignInFromHalo(); },
     [](auto& a) { a.onCancelSignIn(); },
     [](Model& m) {
         EXPECT_FALSE(m.model->signInPhase().is<SignInPhase::WaitingForBrowser>());
         // The pending address has to go along with the phase, as it is what the reopen case above
         // opens again.
         EXPECT_FALSE(m.model->flowMap().signIn().pendingAuthorizeURL());
     }},
};

const MenuActionCase meetingCases[] = {
    {"RecordNowOpensTheCallConsentCard", nothingToArrange, [](auto& a) { a.onRecordNow(); },
     [](Model& m) {
         const auto surface = m.model->haloSurface();
         EXPECT_TRUE(surface && surface->get<HaloCallConsent>());
     }},
    {"RecordMeetingAsksAboutTheArmedMeeting", [](Model& m) { m.twoMeetings(); },
     [](auto& a) { a.onRecordMeeting(); },
     [](Model& m) {
         ASSERT_TRUE(m.shownConsent());
         // The closure takes no argument. The id m-1 comes from the one the table was built with.
         EXPECT_EQ(m.shownConsent()->meetingExternalId, "m-1");
     }},
    {"RecordChosenMeetingAsksAboutThatMeeting", [](Model& m) { m.twoMeetings(); },
     [](auto& a) { a.onRecordChosenMeeting("m-2"); },
     [](Model& m) {
         ASSERT_TRUE(m.shownConsent());
         EXPECT_EQ(m.shownConsent()->meetingExternalId, "m-2");
         // This flag tells a meeting picked from the list apart from the armed one, even though
         // both open the same kind of card.
         EXPECT_TRUE(m.shownConsent()->chosenFromMenu);
     }},
    {"AnswerConsentGateBringsTheEscapedGateBack",
     [](Model& m) {
         RuzoviredMeeting pending;
         pending.externalId = "m-1";
         m.model->setPendingConsent(pending);
         m.model->halo().closeHaloConsentGate();
         // Makes sure that closing the gate really emptied the surface. Otherwise the card from
         // before could satisfy the checks below without the action doing anything.
         ASSERT_FALSE(m.model->haloSurface());
     },
     [](auto& a) { a.onAnswerConsentGate(); },
     [](Model& m) {
         ASSERT_TRUE(m.shownConsent());
         EXPECT_TRUE(m.shownConsent()->answersConsentGate);
         // The gate must no longer be remembered as escaped once its card is back.
         EXPECT_FALSE(m.model->flowMap().consentGate().escapedId());
     }},
    {"SkipMeetingStoresTheSkip", [](Model& m) { m.twoMeetings(); }, [](auto& a) { a.onSkipMeeting(); },
     [](Model& m) {
         m.settle();
         // Guards the dereference on the next line: a missing decision should fail the test, not
         // crash it.
         ASSERT_TRUE(m.model->flowMap().serverStack().consentStore()->decision("m-1"));
         EXPECT_EQ(m.model->flowMap().serverStack().consentStore()->decision("m-1")->outcome,
                   ConsentOutcome::skip);
     }},
    {"UnskipMeetingForgetsTheSkippedMeetingsDecision",
     [](Model& m) {
         m.twoMeetings();
         // The skip is stored for m-2 because that is the skipped id the table was built with, and
         // the closure gets no id of its own.
         m.decide("m-2", ConsentOutcome::skip);
     },
     [](auto& a) { a.onUnskipMeeting(); },
     [](Model& m) { EXPECT_FALSE(m.model->flowMap().serverStack().consentStore()->decision("m-2")); }},
    {"UnskipChosenMeetingForgetsThatDecision",
     [](Model& m) {
         m.twoMeetings();
         m.decide("m-2", ConsentOutcome::skip);
     },
     [](auto& a) { a.onUnskipChosenMeeting("m-2"); },
     [](Model& m) { EXPECT_FALSE(m.model->flowMap().serverStack().consentStore()->decision("m-2")); }},
    {"HideChosenMeetingHidesItOnTheServerAndPollsAtOnce",
     [](Model& m) { m.answerHide(LoopbackAnswer::json(200, R"({"meetingId":"srv-1"})")); },
     [](auto& a) { a.onHideChosenMeeting("m-1"); },
     [](Model& m) {
         // The hide is a round trip to the loopback server, so the request count and the poll it
         // triggers can be read only after settling.
         m.settle();
         EXPECT_EQ(m.requests("POST", hidePath), 1u);
         // One wake means the list is polled right away, without waiting for the next regular
         // poll.
         EXPECT_EQ(m.poller().wakes, 1);
         EXPECT_FALSE(m.model->lastError());
     }},
    {"HidingAMeetingTheServerNoLongerKnowsStillPolls",
     [](Model& m) { m.answerHide(LoopbackAnswer::json(404, R"({"error":"meeting_not_found"})")); },
     [](auto& a) { a.onHideChosenMeeting("m-1"); },
     [](Model& m) {
         m.settle();
         // A 404 with meeting_not_found has the same outcome as a success: the meeting is gone
         // either way, so the list is refreshed and no error is shown.
         EXPECT_EQ(m.poller().wakes, 1);
         EXPECT_FALSE(m.model->lastError());
     }},
    {"AHideTheServerRefusesSaysSo",
     [](Model& m) { m.answerHide(LoopbackAnswer::json(500, R"({"error":"internal"})")); },
     [](auto& a) { a.onHideChosenMeeting("m-1"); },
     [](Model& m) {
         m.settle();
         EXPECT_EQ(m.requests("POST", hidePath), 1u);
         // After a 500 nothing has changed on the server, so there is no poll, only the sentence
         // for the user. The request count of 1 also shows that the hide isn't repeated.
         EXPECT_EQ(m.poller().wakes, 0);
         EXPECT_EQ(m.model->lastError(), "Couldn\u2019t hide that meeting.");
     }},
};

const MenuActionCase haloCases[] = {
    {"StopRecordingShowsTheHalosStopCard", nothingToArrange, [](auto& a) { a.onStopRecording(); },
     [](Model& m) { EXPECT_EQ(m.stopCards, 1); }},
    {"ShowCardAgainBringsTheDismissedCardBack",
     [](Model& m) {
         m.twoMeetings();
         // The poll puts m-1's card up by itself. Dismissing it first means that a card seen
         // afterwards was brought back by the menu action.
         m.model->halo().dismissHaloMeetingCard();
     },
     [](auto& a) { a.onShowCardAgain(); },
     [](Model& m) {
         const auto surface = m.model->haloSurface();
         ASSERT_TRUE(surface && surface->get<HaloNudge>());
         EXPECT_EQ(surface->get<HaloNudge>()->meetingExternalId, "m-1");
     }},
    {"CardPrimaryJoinsTheCall",
     [](Model& m) {
         m.twoMeetings();
         m.model->halo().dismissHaloMeetingCard();
     },
     [](auto& a) { a.onCardPrimary(); },
     [](Model& m) { EXPECT_EQ(m.openedURLs, std::vector<std::string>{"https://meet.example/m-1"}); }},
    {"RecordWithoutJoiningAsksWithoutOpeningTheLink",
     [](Model& m) {
         m.twoMeetings();
         m.model->halo().dismissHaloMeetingCard();
     },
     [](auto& a) { a.onRecordWithoutJoining(); },
     [](Model& m) {
         // The counterpart of the case above: the same meeting with the same link, but this action
         // must leave the browser alone and still ask for consent.
         EXPECT_TRUE(m.openedURLs.empty());
         ASSERT_TRUE(m.shownConsent());
         EXPECT_EQ(m.shownConsent()->meetingExternalId, "m-1");
     }},
    {"UndoAutoStopKeepsRecording", [](Model& m) { m.autoStoppedRecording(); },
     [](auto& a) { a.onUndoAutoStop(); },
     [](Model& m) {
         // Undo has to do both: resume the paused session and drop the pending stop, which could
         // otherwise still end the recording later.
         EXPECT_FALSE(m.session().paused);
         EXPECT_FALSE(m.model->pendingAutoStop());
     }},
    {"OpenSystemSettingsOpensTheFirstReasonsSettings",
     [](Model& m) {
         // The order of the reasons is what is tested. The notification reason comes first, so its
         // launcher must run and leave the marker file, although a microphone reason is waiting
         // too.
         m.model->setPanel(PanelState(PanelState::Problem{
             {HealthReason::notificationPermissionMissing, HealthReason::micPermissionMissing}}));
     },
     [](auto& a) { a.onOpenSystemSettings(); },
     [](Model& m) { EXPECT_TRUE(m.waitForFile(m.dataHome.path() / "notification-settings")); }},
    {"RetryUploadsRedrivesTheGivenUpUpload", [](Model& m) { m.givenUpUpload(); },
     [](auto& a) { a.onRetryUploads(); },
     [](Model& m) {
         const auto items = m.model->flowMap().serverStack().recordingStore()->list().items;
         ASSERT_EQ(items.size(), 1u);
         // The phase has moved from terminal back to pending, so the upload is owed again, and the
         // one task below is the work started for it.
         EXPECT_EQ(items.front().upload->phase, UploadPhase::pending);
         EXPECT_EQ(m.model->flowMap().owedRequests().tasks().size(), 1u);
         // Read without settling: the ledger holds a usable authorization, so the retry pass is
         // over by the time the closure returns.
         EXPECT_FALSE(m.model->flowMap().uploadRetry().retryingEveryFailed());
         EXPECT_EQ(m.settingsOpened, 0) << "nothing was refused";
         // The election itself is not this test's: it would wait for a server that never decides.
         m.model->flowMap().owedRequests().cancelTasks();
     }},
};

class MenuActionEffect : public MenuActionsOnTheModel,
                         public ::testing::WithParamInterface<MenuActionCase> {};

// The table is built after arrange and is a temporary that is destroyed once fire returns. Work an
// action leaves running therefore can't rely on the table still being there when expect looks at
// the result.
TEST_P(MenuActionEffect, TheActionReachesTheModelAndHasItsEffect) {
    GetParam().arrange(*this);
    GetParam().fire(actions());
    GetParam().expect(*this);
}

// GoogleTest builds the test's name from this, so the names in one array must be unique and made
// of letters, digits and underscores.
const auto caseName = [](const auto& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Account, MenuActionEffect, ::testing::ValuesIn(accountCases), caseName);
INSTANTIATE_TEST_SUITE_P(SignIn, MenuActionEffect, ::testing::ValuesIn(signInCases), caseName);
INSTANTIATE_TEST_SUITE_P(Meetings, MenuActionEffect, ::testing::ValuesIn(meetingCases), caseName);
INSTANTIATE_TEST_SUITE_P(Halo, MenuActionEffect, ::testing::ValuesIn(haloCases), caseName);

// The list is kept by hand: a closure added to the table is checked here only once it gets its own
// line. The name is stored beside the flag so that a failure says which closure is empty.
TEST_F(MenuActionsOnTheModel, TheTableFillsEveryClosure) {
    const HaloMenuActions table = actions();
    const struct {
        const char* name;
        bool filled;
    } closures[] = {
        {"onOpenOrvik", bool(table.onOpenOrvik)},
        {"onOpenMeetings", bool(table.onOpenMeetings)},
        {"onRecordNow", bool(table.onRecordNow)},
        {"onOpenSettings", bool(table.onOpenSettings)},
        {"onCheckForUpdates", bool(table.onCheckForUpdates)},
        {"onSignOut", bool(table.onSignOut)},
        {"onQuit", bool(table.onQuit)},
        {"onRecordMeeting", bool(table.onRecordMeeting)},
        {"onAnswerConsentGate", bool(table.onAnswerConsentGate)},
        {"onSkipMeeting", bool(table.onSkipMeeting)},
        {"onUnskipMeeting", bool(table.onUnskipMeeting)},
        {"onStopRecording", bool(table.onStopRecording)},
        {"onOpenSystemSettings", bool(table.onOpenSystemSettings)},
        {"onSignIn", bool(table.onSignIn)},
        {"onSignInAgain", bool(table.onSignInAgain)},
        {"onFinishSigningIn", bool(table.onFinishSigningIn)},
        {"onReopenSignIn", bool(table.onReopenSignIn)},
        {"onCancelSignIn", bool(table.onCancelSignIn)},
        {"onStartOver", bool(table.onStartOver)},
        {"onRetryUploads", bool(table.onRetryUploads)},
        {"onDismissError", bool(table.onDismissError)},
        {"onRecordChosenMeeting", bool(table.onRecordChosenMeeting)},
        {"onOpenSettingsPane", bool(table.onOpenSettingsPane)},
        {"onUnskipChosenMeeting", bool(table.onUnskipChosenMeeting)},
        {"onHideChosenMeeting", bool(table.onHideChosenMeeting)},
        {"onCardPrimary", bool(table.onCardPrimary)},
        {"onRecordWithoutJoining", bool(table.onRecordWithoutJoining)},
        {"onShowCardAgain", bool(table.onShowCardAgain)},
        {"onUndoAutoStop", bool(table.onUndoAutoStop)},
    };
    for (const auto& closure : closures)
        EXPECT_TRUE(closure.filled) << closure.name;
}

// The authorization is asserted now and would expire at 3600 s, but it is superseded at 60 s. The
// retry must refuse it although it has not expired.
TEST_F(MenuActionsOnTheModel, RetryUploadsRefusedOpensTheMeetingsPaneOnTheFirstRefusal) {
    givenUpUpload();
    // A participant revoked consent after the authorization was asserted.
    model->flowMap().serverStack().authorizations()->markSuperseded("m-1", at(60));

    actions().onRetryUploads();
    settle();

    // With a single recording there is one refusal, hence "1 refused" in the log, one error
    // sentence and one opening of the window.
    EXPECT_EQ(model->lastError(), std::string(UploadRetryGate::remintRefusedSentence));
    EXPECT_EQ(model->settingsPane(), SettingsPane::meetings);
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_TRUE(logs.contains("retry uploads: 1 refused"));
    EXPECT_FALSE(model->flowMap().uploadRetry().retryingEveryFailed());
}

TEST_F(MenuActionsOnTheModel, ARetryStartedWhileOneRunsDoesNothing) {
    // Without an authorization in the ledger the retry mints again, which waits on the server.
    givenUpUpload(false);

    actions().onRetryUploads();
    // Without this check the test could pass for the wrong reason: had the first retry already
    // ended, the second press would overlap with nothing.
    ASSERT_TRUE(model->flowMap().uploadRetry().retryingEveryFailed());
    actions().onRetryUploads();
    settle();

    EXPECT_FALSE(model->flowMap().uploadRetry().retryingEveryFailed());
    // Two independent retries would each log their refusal, giving a count of 2, and could open
    // the settings window twice.
    EXPECT_EQ(logs.count("retry uploads: 1 refused"), 1) << "the second press started no retry of its own";
    EXPECT_EQ(settingsOpened, 1);
}

TEST_F(MenuActionsOnTheModel, WithoutAStoreRetryUploadsOpensTheMeetingsPane) {
    // Without a configuration no stack, and so no store, is ever built.
    withEnvironment = false;
    // SetUp() has already built a model with a stack, so a second one is built without it and
    // needs its own hooks. The assertion below confirms that there really is no store.
    wire(buildHalo(false));
    ASSERT_FALSE(model->flowMap().serverStack().recordingStore());

    actions().onRetryUploads();

    // An absent store is noticed at once, with no request to wait for, so the outcome is read
    // without settling.
    EXPECT_TRUE(logs.contains("retry uploads: the recording library could not be read"));
    EXPECT_EQ(model->settingsPane(), SettingsPane::meetings);
    EXPECT_EQ(settingsOpened, 1);
}

TEST_F(MenuActionsOnTheModel, WithoutAHideClientTheMenuSaysItCouldNotHide) {
    // Signing out is what takes the hide client away. It has to finish before the menu action
    // fires, or the hide could still find one.
    model->flowMap().signOut().confirm();
    settle();

    actions().onHideChosenMeeting("m-1");

    EXPECT_EQ(model->lastError(), "Couldn\u2019t hide that meeting.");
    // No request at all shows that the refusal is made locally, with the same sentence the user
    // sees when the server refuses.
    EXPECT_EQ(requests("POST", hidePath), 0u);
}

}  // namespace
}  // namespace ruzovired::testing
