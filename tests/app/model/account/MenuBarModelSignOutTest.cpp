#include <fstream>
#include <future>

#include "app/model/RecordingFlowsFixture.h"
#include "auth/KeychainCredentialStore.h"
#include "auth/doubles/FakeSecretServiceCalls.h"
#include "auth/doubles/InMemoryCredentialStore.h"
#include "consent/FirstRunState.h"
#include "model/HaloCallDetectionSnapshot.h"
#include "model/MeetingPollerPolling.h"
#include "model/ModelFlowMap.h"
#include "model/account/SignOutFlow.h"
#include "model/notices/DesktopNotices.h"
#include "model/polling/MeetingPollingFlow.h"
#include "model/polling/PollOutcomes.h"
#include "model/services/ServerStack.h"
#include "notifications/doubles/InMemoryNotificationCentre.h"
#include "notifications/notes/NotesReadyGate.h"
#include "support/doubles/HeldSleeper.h"

namespace ruzovired::testing {
namespace {

using MenuBarModelSignOut = ModelTestFixture;

void writeSignOutStateFile(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "[]";
}

struct AlertCase {
    const char* name;
    std::optional<int> pending;
    std::string expectedTail;
};

TEST_F(MenuBarModelSignOut, TheConfirmationWarnsAboutTheRecordingsItWouldStrand) {
    const std::string body =
        "Orvik will stop recording and forget this computer's credentials. Your recordings stay on this "
        "computer and "
        "are not deleted. The device stays listed in your workspace until an admin removes it — sign-out "
        "here does "
        "not revoke it there.";
    const std::vector<AlertCase> cases = {
        {"count unavailable", std::nullopt,
         "\n\nOrvik can't check whether any recordings are still waiting to upload. Anything that hasn't "
         "reached "
         "Orvik yet is abandoned permanently when you sign out."},
        {"none waiting", 0, ""},
        {"one waiting", 1,
         "\n\n1 recording hasn't reached Orvik yet. Signing out abandons it permanently: the audio stays on "
         "this "
         "computer, but re-pairing creates a new device identity that can never upload it."},
        {"three waiting", 3,
         "\n\n3 recordings haven't reached Orvik yet. Signing out abandons them permanently: the audio stays "
         "on "
         "this computer, but re-pairing creates a new device identity that can never upload them."},
    };
    for (const auto& alertCase : cases) {
        SCOPED_TRACE(alertCase.name);
        const auto alert = SignOutAlert::forPendingCount(alertCase.pending);
        EXPECT_EQ(alert.title, "Sign out this computer?");
        EXPECT_EQ(alert.informativeText, body + alertCase.expectedTail);
        EXPECT_EQ(alert.confirmAction, "Sign out");
        EXPECT_EQ(alert.cancelAction, "Cancel");
    }
}

TEST_F(MenuBarModelSignOut, AConfirmedSignOutStopsTheRecordingFirstAndForgetsTheWorkspace) {
    pairKeyring();
    FirstRunState(*defaults).markComplete();
    auto& built = build();
    const auto root = built.flowMap().recordingsFolderFlow().stateRoot();
    for (const char* name :
         {"adhoc-owed.json", "revocation-owed.json", "discard-mark-owed.json", "meetings-cache.json"})
        writeSignOutStateFile(root / name);
    writeSignOutStateFile(built.meetingDecisionsURL());
    writeSignOutStateFile(root / "keep-me" / "meta.json");
    sessions.front()->running = true;
    const auto gate = built.flowMap().serverStack().notesReadyGate();
    flows->coordinator = true;
    journal->clear();

    signOutConfirmed = true;
    built.flowMap().signOut().requestFromMenu();

    ASSERT_EQ(signOutAlertsShown.size(), 1u);
    EXPECT_EQ(signOutAlertsShown[0].informativeText.find("\n\n"), std::string::npos)
        << "nothing waits to upload";
    ASSERT_FALSE(journal->empty());
    EXPECT_EQ(journal->front(), "session stop signedOut");
    const auto firstDeletion = std::find_if(journal->begin(), journal->end(), [](const std::string& line) {
        return line.rfind("delete ", 0) == 0;
    });
    EXPECT_NE(firstDeletion, journal->end());
    for (const char* name :
         {"adhoc-owed.json", "revocation-owed.json", "discard-mark-owed.json", "meetings-cache.json"})
        EXPECT_FALSE(std::filesystem::exists(root / name)) << name;
    EXPECT_FALSE(std::filesystem::exists(built.meetingDecisionsURL()));
    EXPECT_TRUE(std::filesystem::exists(root / "keep-me" / "meta.json")) << "recordings stay";
    EXPECT_FALSE(built.isPaired());
    EXPECT_FALSE(built.hasResidualCredentials());
    EXPECT_EQ(built.signInPhase(), SignInPhase{});
    EXPECT_FALSE(gate->isOpen());
    EXPECT_EQ(built.flowMap().polling().poller(), nullptr);
    EXPECT_EQ(built.recordingSession(), nullptr);
    EXPECT_EQ(built.haloCallSnapshot().session(), nullptr);
    EXPECT_FALSE(built.haloCallSnapshot().paired());
    EXPECT_EQ(built.flowMap().serverStack().consentStore(), nullptr);
    EXPECT_EQ(built.flowMap().serverStack().authorizations(), nullptr);
    EXPECT_FALSE(FirstRunState(*defaults).isComplete());
    EXPECT_EQ(built.state(), MenuBarState::idle);
    EXPECT_EQ(built.meetings(), MeetingListState::notCheckedYet());
    EXPECT_EQ(flows->count("resetPreMeetingReminders"), 1u);
    EXPECT_EQ(flows->count("clearConsentSurfaces"), 1u);

    background->drain();
    EXPECT_EQ(pollers->front()->stops, 1);
    EXPECT_EQ(wakeSignals->front()->stops, 1);
    main->drain();
    EXPECT_EQ(flows->count("withdrawAllMeetingNotifications"), 1u);
    EXPECT_EQ(flows->count("withdrawNotesReadyNotifications"), 1u);
}

TEST_F(MenuBarModelSignOut, AKeyringThatKeepsItsItemsLeavesTheWorkspaceRunning) {
    pairKeyring();
    auto& built = build();
    const auto root = built.flowMap().recordingsFolderFlow().stateRoot();
    writeSignOutStateFile(root / "adhoc-owed.json");
    writeSignOutStateFile(root / "meetings-cache.json");
    writeSignOutStateFile(built.meetingDecisionsURL());
    store->refuseDeletion = true;
    flows->coordinator = true;

    built.flowMap().signOut().confirm();

    ASSERT_TRUE(built.lastError());
    EXPECT_EQ(built.lastError()->rfind("Sign-out did not finish — this computer still holds ", 0), 0u)
        << *built.lastError();
    EXPECT_TRUE(built.flowMap().serverStack().notesReadyGate() &&
                built.flowMap().serverStack().notesReadyGate()->isOpen());
    EXPECT_NE(built.flowMap().polling().poller(), nullptr);
    EXPECT_NE(built.flowMap().serverStack().consentStore(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(root / "adhoc-owed.json"));
    EXPECT_TRUE(std::filesystem::exists(root / "meetings-cache.json"));
    EXPECT_TRUE(std::filesystem::exists(built.meetingDecisionsURL()));
    EXPECT_TRUE(built.isPaired());
    main->drain();
    EXPECT_EQ(flows->count("withdrawAllMeetingNotifications"), 0u);
    EXPECT_EQ(flows->count("clearConsentSurfaces"), 1u) << "the screens still return to rest";
}

// The model's own keyring store, each item read once per process, over a Secret Service double
// that misbehaves once the computer is paired: every item is in memory when the user signs out.
TEST_F(MenuBarModelSignOut, ASignOutTheKeyringDidNotCarryOutIsReportedAndKeepsTheWorkspaceRunning) {
    struct Case {
        const char* name;
        std::function<void(FakeSecretServiceCalls&)> misbehave;
        std::string sentence;
    };
    const std::vector<Case> cases = {
        {"keeps the items it was asked to delete",
         [](FakeSecretServiceCalls& secrets) { secrets.setClearsIgnored(true); },
         "Sign-out did not finish — this computer still holds access_token, device_id, device_secret, "
         "org_id, "
         "refresh_token. Try again, and remove the device in your workspace if it keeps failing."},
        {"cannot be read after the deletions",
         [](FakeSecretServiceCalls& secrets) {
             secrets.setFailure(FakeSecretServiceCalls::Call::search, CredentialStoreError::keyringLocked());
         },
         "Sign-out cleared this computer's credentials but could not confirm it: the keyring would not "
         "answer "
         "for access_token, device_id, device_last_seen_at, device_registered_at, device_secret, "
         "identity_avatar_url, identity_display_name, identity_email, org_id, refresh_token. Remove the "
         "device in your workspace to be certain."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto secrets = std::make_shared<FakeSecretServiceCalls>();
        KeychainCredentialStore keyring(testEnvironment().bundleIdentifier(), true, secrets);
        storePairing(keyring);
        auto deps = dependencies();
        deps.store = nullptr;
        deps.keyring = secrets;
        auto& built = build(std::move(deps));
        background->drain();
        main->drain();
        ASSERT_TRUE(built.isPaired());
        c.misbehave(*secrets);

        built.flowMap().signOut().confirm();

        EXPECT_EQ(built.lastError(), c.sentence);
        EXPECT_NE(built.flowMap().polling().poller(), nullptr) << "the stack was torn down";
        model.reset();
        background->drain();
        main->drain();
    }
}

TEST_F(MenuBarModelSignOut, ACancelledConfirmationChangesNothing) {
    pairKeyring();
    auto& built = build();
    journal->clear();
    built.flowMap().signOut().requestFromMenu();
    ASSERT_EQ(signOutAlertsShown.size(), 1u);
    EXPECT_TRUE(built.isPaired());
    EXPECT_TRUE(journal->empty());
}

TEST_F(MenuBarModelSignOut, ASignedOutComputerKeepsNoAvatarFileAndNoKillSwitchObservation) {
    pairKeyring();
    auto& built = build();
    const auto avatarFolder = dataHome / "avatars";
    writeSignOutStateFile(avatarFolder / AvatarImageCache::fileName("https://a.example/me.png"));
    built.flowMap().pollOutcomes().apply({MeetingPoller::PollOutcome::SkippedRecordingDisabled{}}, nullptr);
    ASSERT_TRUE(built.flowMap().pollOutcomes().killSwitchMirror().seeded());
    ASSERT_TRUE(built.flowMap().pollOutcomes().killSwitchMirror().isDisabled());

    built.flowMap().signOut().confirm();

    EXPECT_FALSE(std::filesystem::exists(avatarFolder)) << "the last user's picture stays behind";
    EXPECT_FALSE(built.killSwitchOn());
    EXPECT_FALSE(built.flowMap().pollOutcomes().killSwitchMirror().seeded())
        << "the next workspace starts unobserved";
    EXPECT_FALSE(built.flowMap().pollOutcomes().killSwitchMirror().disabled());
}

TEST_F(MenuBarModelSignOut, AFailedSignOutKeepsTheAvatarFiles) {
    pairKeyring();
    auto& built = build();
    const auto avatar = dataHome / "avatars" / AvatarImageCache::fileName("https://a.example/me.png");
    writeSignOutStateFile(avatar);
    store->refuseDeletion = true;

    built.flowMap().signOut().confirm();

    EXPECT_TRUE(std::filesystem::exists(avatar)) << "the computer is still paired";
}

// The meetings poller over real HTTP: the loop's first poll is held at the server until the test
// lets it go, and the loop's pause after it lasts until the poller stops.
TEST_F(MenuBarModelSignOut, APollAnsweredWhileSigningOutWritesNoMeetingsBack) {
    LoopbackServer server;
    server.script("GET", "/api/ruzovired/meetings",
                  LoopbackAnswer::json(200, R"({"meetings":[{"externalId":"m-1","title":"Board review",)"
                                            R"("startsAt":"2099-01-05T10:00:00.000Z",)"
                                            R"("endsAt":"2099-01-05T11:00:00.000Z"}]})")
                      .heldUntilReleased());
    auto credentials = std::make_shared<InMemoryCredentialStore>();
    storePairing(*credentials);
    LoopbackClient loopback{server, credentials};
    auto answered = std::make_shared<std::promise<void>>();
    auto answeredOnce = std::make_shared<std::once_flag>();
    pairKeyring();
    auto deps = dependencies();
    deps.makePoller = [&loopback, answered, answeredOnce](std::shared_ptr<OrvikAPIClient>, MeetingCache cache,
                                                          MeetingPolling::EventCallback onEvent,
                                                          MeetingPolling::OutcomeCallback onOutcome) {
        auto outcomes = [answered, answeredOnce, onOutcome](const MeetingPoller::PollOutcome& outcome) {
            onOutcome(outcome);
            std::call_once(*answeredOnce, [&answered] { answered->set_value(); });
        };
        return std::make_shared<MeetingPollerPolling>(std::make_unique<MeetingPoller>(
            loopback.client(0), std::move(cache), std::make_shared<FakeMonotonicClock>(1000),
            MeetingPoller::WallClock{}, std::make_shared<HeldSleeper>(), MeetingPoller::Jitter{},
            std::move(onEvent), std::move(outcomes)));
    };
    model = std::make_unique<MenuBarModel>(std::move(deps));
    model->start();
    const auto cacheFile = model->flowMap().recordingsFolderFlow().stateRoot() / "meetings-cache.json";
    writeSignOutStateFile(cacheFile);
    ASSERT_TRUE(server.waitForHeld(1));

    model->flowMap().signOut().confirm();
    ASSERT_FALSE(std::filesystem::exists(cacheFile));
    server.releaseHeld();
    answered->get_future().wait();

    EXPECT_FALSE(std::filesystem::exists(cacheFile)) << "the answered poll wrote the meetings back";
    background->drain();
    main->drain();
    EXPECT_FALSE(std::filesystem::exists(cacheFile));
    // Its poller factory reaches the server of this test.
    model.reset();
}

struct OpenedURLCase {
    const char* url;
    bool started;
};

TEST_F(MenuBarModelSignOut, OnlyTheOrvikSchemeAsWrittenReachesTheSignInCompletion) {
    auto& built = build();
    const std::vector<OpenedURLCase> cases = {
        {"orvik://auth-callback?code=x&state=y", true},
        {"ORVIK://auth-callback?code=x&state=y", false},
        {"https://a.example/x", false},
        {"orvikx://auth-callback", false},
    };
    for (const auto& opened : cases) {
        SCOPED_TRACE(opened.url);
        EXPECT_EQ(built.handleOpenURL(opened.url), opened.started);
    }
    main->drain();
    EXPECT_EQ(flows->count("completePairing orvik://auth-callback?code=x&state=y"), 1u);
    EXPECT_EQ(flows->calls.size(), 2u) << "one sign-in sync at construction and one completion";
    for (const auto& line : logs.messages())
        EXPECT_EQ(line.find("code="), std::string::npos) << line;
}

// The application's flows with notices started over a notification server in memory.
class SignOutWithTheApplicationsFlows : public RecordingFlowsFixture {
  protected:
    MenuBarModel& buildWithNotices() {
        auto& built = buildFlows();
        NotificationHooks hooks;
        hooks.placer = centre;
        hooks.routeAnswers = [](NoticeAnswerHandler) {};
        built.flowMap().desktopNotices().start(hooks);
        settle();
        return built;
    }

    std::shared_ptr<InMemoryNotificationCentre> centre = std::make_shared<InMemoryNotificationCentre>();
};

TEST_F(SignOutWithTheApplicationsFlows, EveryNotesReadyNoticeIsWithdrawnAndNoOtherNotice) {
    auto& built = buildWithNotices();
    centre->addPending("orvik.notesReady.A");
    centre->addDelivered("orvik.notesReady.B");
    centre->addDelivered("orvik.upload.stuck.current");

    built.flowMap().signOut().confirm();
    settle();

    EXPECT_EQ(centre->shown(), std::set<std::string>{"orvik.upload.stuck.current"});
}

// A notification server that hangs would hold the interface until the bus gives up: the meeting
// prompts are withdrawn on a worker, never while the main thread runs the sign-out.
TEST_F(SignOutWithTheApplicationsFlows, TheMeetingPromptsAreWithdrawnOnAWorker) {
    auto& built = buildWithNotices();
    centre->addPending("orvik.meeting.m-1.oneMinute");
    centre->addDelivered("orvik.meeting.m-2.tenMinute");

    built.flowMap().signOut().confirm();
    main->drain();
    main->drain();

    EXPECT_EQ(centre->withdrawals().size(), 0u) << "nothing withdrawn on the main thread";
    settle();
    EXPECT_TRUE(centre->shown().empty());
}

}  // namespace
}  // namespace ruzovired::testing
