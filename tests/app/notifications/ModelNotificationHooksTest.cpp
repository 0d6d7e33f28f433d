/*
 * Connects a model to the system notification hooks and checks both directions over a private test
 * bus: what the model announces reaches the server, and what the user presses comes back as model
 * actions. Most tests start the server, start the notices with systemNotificationHooks, call
 * settle, and then look at what the server received. The main and background executors are manual,
 * so nothing queued on them runs until settle or eventuallyOnMain drains them. Delayed notices go
 * out when a test fires their trigger, and retries end up in the recording flows.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

#include "NotificationTestBus.h"
#include "common/TextFiles.h"
#include "health/RecordingHealth.h"
#include "health/RecordingHealthRuntime.h"
#include "launch/XdgOpenURL.h"
#include "model/HaloMenuActionsTable.h"
#include "model/MenuBarModel.h"
#include "model/ModelFlowMap.h"
#include "model/SystemNotificationHooks.h"
#include "model/arming/MeetingPrompts.h"
#include "model/doubles/RecordingModelFlows.h"
#include "model/menu/StatusMenuFlow.h"
#include "model/notices/DesktopNotices.h"
#include "model/uploads/StuckUploadNotices.h"
#include "notifications/notes/NotesReadyNotification.h"
#include "notifications/notices/StuckUploadNoticeCenter.h"
#include "support/doubles/ManualClock.h"
#include "support/doubles/ManualExecutor.h"
#include "support/doubles/ManualHealthTickScheduler.h"

namespace ruzovired {
namespace {

using testing::eventually;
using testing::NotificationTestBus;
using testing::readText;

const Uuid hooksStuckRecording = *Uuid::parse("6F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9");

class ModelNotificationHooks : public ::testing::Test {
  protected:
    // The model is built in the constructor body because makeModel reads the executors, health
    // runtime, flows and test bus, which the member initializers have set up by then.
    ModelNotificationHooks() { model = makeModel(); }
    std::unique_ptr<MenuBarModel> makeModel() {
        ModelDependencies deps;
        deps.mainExecutor = main;
        deps.background = background;
        // The notices queue is drained with the rest, so a launch sweep is done once settled.
        deps.noticeQueue = background;
        deps.flows = flows;
        deps.healthRuntime = health;
        deps.supportDirOverride = test.temp / "support";
        // The first address is the API base under which the notes test expects its page to open.
        deps.env =
            AppEnvironment(*Url::parse("https://api.orvik.example/"),
                           *Url::parse("https://a.example/appcast.xml"), *Url::parse("https://auth.example/"),
                           "hooks-anon", std::nullopt, std::nullopt, "ai.brenvale.ruzovired");
        // Addresses are opened by the real opener, so the notes test can intercept them with its
        // own xdg-open on the PATH.
        deps.openURL = [](const std::string& url) { XdgOpenURL::open(url); };
        deps.terminate = [] {};
        deps.now = [] { return std::chrono::system_clock::now(); };
        auto model = std::make_unique<MenuBarModel>(std::move(deps));
        model->start();
        return model;
    }
    // Waits for the condition while running what the placer's thread hands to the main thread.
    bool eventuallyOnMain(const std::function<bool()>& condition) {
        // Polling alone would never succeed for work queued on the manual executors, so each
        // attempt drains them before checking the condition.
        return eventually([&] {
            settle();
            return condition();
        });
    }
    // Shows the stuck notice through the model's hook and its one-second trigger.
    uint showStuckNotice(MenuBarModel& shown) {
        // The count is taken first so that notices already on the server cannot pass for this one.
        // The returned id is the one the server gave the new notice, which invokeAction needs.
        const auto before = test.server->notified().size();
        shown.flowMap().desktopNotices().hooks().placeStuckUploadNotice(hooksStuckRecording, "Weekly sync",
                                                                        1);
        EXPECT_TRUE(test.triggers->fire(std::string(StuckUploadNoticeCenter::identifier)));
        EXPECT_TRUE(eventually([&] { return test.server->notified().size() > before; }));
        return test.server->lastNotified().id;
    }
    // Runs both executors until neither has work. The worker's tasks run on a thread of their own,
    // as in the application: one may block on the placer's thread while that thread waits for the
    // main thread, so the main thread keeps running its tasks until the worker's are done.
    void settle() {
        for (;;) {
            auto worker = std::async(std::launch::async, [this] { return background->drain(); });
            std::size_t ran = 0;
            // The zero timeout only asks whether the worker is done. Blocking on it here would
            // deadlock with a worker task that needs the main thread.
            while (worker.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
                ran += main->drain();
                std::this_thread::yield();
            }
            // The last drain picks up main-thread tasks the worker queued just before it ended.
            // Since a task on one executor may queue work on the other, the loop goes round again
            // after any round that ran something, and ends after one where both counts are zero.
            ran += worker.get() + main->drain();
            if (ran == 0)
                return;
        }
    }
    bool missingReasonShown() const {
        const auto reasons = health->health()->state().reasons();
        return std::find(reasons.begin(), reasons.end(), HealthReason::notificationPermissionMissing) !=
               reasons.end();
    }

    // Order matters in these members: the placer is made from the test bus, and the model comes
    // last so that it is destroyed before the executors, flows and bus it was given.
    NotificationTestBus test{false};
    std::shared_ptr<SystemNotificationPlacer> placer = test.placer();
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> background = std::make_shared<ManualExecutor>();
    std::shared_ptr<RecordingHealthRuntime> health = std::make_shared<RecordingHealthRuntime>(
        nullptr, std::make_shared<ManualHealthClock>(0), std::make_shared<ManualHealthTickScheduler>(), 0.1);
    // The retries the notices ask for are recorded here, not carried out.
    std::shared_ptr<RecordingModelFlows> flows = std::make_shared<RecordingModelFlows>();
    std::unique_ptr<MenuBarModel> model;
};

TEST_F(ModelNotificationHooks, NoServerDeniesNoticesAndAServerStartingAllowsThemWithoutARestart) {
    model->flowMap().desktopNotices().start(systemNotificationHooks(*model, placer, main));
    settle();
    // With no server on the bus the permission counts as missing, both in the model's flag and
    // among the health reasons.
    EXPECT_FALSE(model->notificationsGranted());
    EXPECT_TRUE(missingReasonShown());

    ASSERT_TRUE(test.server->start());
    // This waits without draining, so it proves that the server's arrival is posted to the main
    // thread. The settle after it then runs the update, and the same hooks go from denied to
    // granted.
    ASSERT_TRUE(eventually([&] { return main->pending() > 0; }))
        << "the owner change reaches the main thread";
    settle();
    EXPECT_TRUE(model->notificationsGranted());
    EXPECT_FALSE(missingReasonShown());
}

TEST_F(ModelNotificationHooks, ARefusedPressBecomesOneNoticeWhoseBodyLeavesOutCheckItHere) {
    ASSERT_TRUE(test.server->start());
    model->flowMap().desktopNotices().start(systemNotificationHooks(*model, placer, main));
    settle();
    ASSERT_TRUE(model->notificationsGranted());
    // No meeting of that id is listed: the menu moved on, and no card can carry the refusal.
    haloMenuActions(model->statusMenu(), {}, std::nullopt, std::nullopt, std::nullopt)
        .onRecordChosenMeeting("m-1");

    // No trigger is fired, so this notice has to reach the server without one, unlike the stuck
    // and notes notices.
    ASSERT_TRUE(eventually([&] { return test.server->notified().size() == 1; }));
    const auto notice = test.server->notified().front();
    EXPECT_EQ(notice.summary.toStdString(), "Orvik didn't start recording");
    EXPECT_EQ(notice.body.toStdString(),
              "The next meeting changed while the menu was open, so nothing was changed.");
}

TEST_F(ModelNotificationHooks, ARevokedTranscriptIsAnnouncedOnTheServerUnderItsMeetingsIdentifier) {
    ASSERT_TRUE(test.server->start());
    model->flowMap().desktopNotices().start(systemNotificationHooks(*model, placer, main));
    settle();

    // The pair holds the meeting id and its title, and the title is what the body must quote.
    model->statusMenu().announceTranscriptRevoked({"m-7", "Board review"});
    settle();

    ASSERT_TRUE(eventually([&] { return test.server->notified().size() == 1; }));
    const auto notice = test.server->notified().front();
    EXPECT_EQ(notice.summary.toStdString(), "Transcript removed from this computer");
    EXPECT_EQ(notice.body.toStdString(),
              "The transcript of \u201CBoard review\u201D was deleted because a "
              "participant revoked recording consent.");
}

TEST_F(ModelNotificationHooks, AStuckRetryFromTheServerRetriesTheRegistrysRecordingAndNothingElseDoes) {
    ASSERT_TRUE(test.server->start());
    model->flowMap().desktopNotices().start(systemNotificationHooks(*model, placer, main));
    settle();
    const auto stuckId = showStuckNotice(*model);
    testing::ForgingNotificationClient forger(test.bus.address());

    // Three answers are sent and one is real. The first has the right id but comes from another
    // bus client, the second comes from the server with an id it never gave out, and the third is
    // the server's answer for the shown notice.
    forger.forgeActionInvoked(stuckId, "orvik.upload.stuck.retry");
    test.server->invokeAction(stuckId + 100, "orvik.upload.stuck.retry");
    test.server->invokeAction(stuckId, "orvik.upload.stuck.retry");

    ASSERT_TRUE(eventuallyOnMain([&] { return !flows->retries.empty(); }));
    // The list is compared as a whole, so a retry caused by either of the other two answers would
    // fail the test even though the real one arrived.
    std::vector<Uuid> retried;
    for (const auto& asked : flows->retries)
        retried.push_back(asked.first);
    EXPECT_EQ(retried, std::vector<Uuid>{hooksStuckRecording})
        << "the forged answer and the answer for an unknown id come first and change nothing";
}

// The placer's thread holds an answer until the main thread has run it; an authorization read
// queued meanwhile waits on that same thread, so it must not be what the main thread waits for.
TEST_F(ModelNotificationHooks, AnAuthorizationReadEndsWhileAnAnswerWaitsForTheMainThread) {
    ASSERT_TRUE(test.server->start());
    model->flowMap().desktopNotices().start(systemNotificationHooks(*model, placer, main));
    settle();
    const auto stuckId = showStuckNotice(*model);
    // The executors are emptied here so that the pending task awaited below can only be the answer
    // to the action.
    settle();

    test.server->invokeAction(stuckId, "orvik.upload.stuck.retry");
    // Waiting without draining leaves the answer queued, so the placer's thread is still held when
    // the authorization read is requested.
    ASSERT_TRUE(eventually([&] { return main->pending() > 0; })) << "the answer reaches the main thread";
    model->flowMap().desktopNotices().refreshAuthorization();
    // Both executors have to make progress together here. If the main thread waited for the read
    // before running the answer, each would wait for the other and this call would not return.
    settle();

    ASSERT_EQ(flows->retries.size(), 1u);
    EXPECT_EQ(flows->retries.front().first, hooksStuckRecording);
    EXPECT_TRUE(model->notificationsGranted());
    EXPECT_FALSE(missingReasonShown());
}

TEST_F(ModelNotificationHooks, ANotesNoticesBodyOpensItsPageUnderTheAPIBaseThroughXdgOpen) {
    const auto bin = test.temp / "bin";
    const auto opened = test.temp / "opened.txt";
    std::filesystem::create_directories(bin);
    {
        std::ofstream script(bin / "xdg-open");
        // The script writes to a side file and renames it, so once opened.txt exists its content
        // is complete and can be compared at once.
        script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.string() << ".part' && mv '"
               << opened.string() << ".part' '" << opened.string() << "'\n";
    }
    ::chmod((bin / "xdg-open").c_str(), 0755);
    const std::string previousPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // Putting the folder in front makes this script win over an installed xdg-open, while the rest
    // of the PATH still serves the commands the script uses.
    setenv("PATH", (bin.string() + ":" + previousPath).c_str(), 1);

    ASSERT_TRUE(test.server->start());
    model->flowMap().desktopNotices().start(systemNotificationHooks(*model, placer, main));
    settle();
    const NotesReadyNotification notes{"meeting-7", "Weekly sync", "Your notes are ready.",
                                       "/meetings/meeting-7"};
    ASSERT_EQ(placer->placeNotesReady(notes), NotesReadyPlacement::placed);
    ASSERT_TRUE(test.triggers->fire(notes.identifier()));
    ASSERT_TRUE(eventually([&] { return test.server->notified().size() == 1; }));

    // "default" is the action key that notification servers send when the body of a notice is
    // clicked.
    test.server->invokeAction(test.server->lastNotified().id, "default");
    const bool wasOpened = eventuallyOnMain([&] { return std::filesystem::exists(opened); });
    setenv("PATH", previousPath.c_str(), 1);
    ASSERT_TRUE(wasOpened);
    // The base ends with a slash and the notice's path begins with one, and the joined address
    // must have just one between them.
    EXPECT_EQ(readText(opened), "https://api.orvik.example/meetings/meeting-7");
}

// Each case gets its own bus, posts a stuck notice as an earlier run would, and then starts a
// fresh model on the same bus. With the server still running, the sweep closes the id that run was
// given. After a restart that id belongs to a server that is gone, so nothing may be closed.
TEST_F(ModelNotificationHooks, TheLaunchSweepClosesAnEarlierRunsStuckNoticeOnlyOnTheSameServer) {
    const struct {
        const char* name;
        bool restartServer;
        bool closed;
    } cases[] = {
        {"same server", false, true},
        {"server restarted", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NotificationTestBus bus;
        uint stuckId = 0;
        {
            // The inner scope ends the earlier run's use of its placer before the new model
            // starts, and just the notice's id is carried over.
            auto earlier = bus.placer();
            ASSERT_EQ(earlier->add(StuckUploadNoticeCenter::request(hooksStuckRecording, "Weekly sync", 1),
                                   "the stuck-upload notice"),
                      SystemNotificationPlacer::Result::posted);
            ASSERT_TRUE(bus.triggers->fire(std::string(StuckUploadNoticeCenter::identifier)));
            ASSERT_TRUE(eventually([&] { return bus.server->notified().size() == 1; }));
            stuckId = bus.server->lastNotified().id;
        }
        if (c.restartServer) {
            bus.server->stop();
            ASSERT_TRUE(bus.server->start());
        }

        auto relaunched = makeModel();
        relaunched->flowMap().desktopNotices().start(
            systemNotificationHooks(*relaunched, bus.placer(), main));
        settle();
        // The future is valid only once a sweep has been launched. The zero wait then demands that
        // it has already finished, which settle ensures by draining the notices queue.
        ASSERT_TRUE(relaunched->flowMap().stuckUploadNotices().launchSweep().valid());
        EXPECT_EQ(relaunched->flowMap().stuckUploadNotices().launchSweep().wait_for(std::chrono::seconds(0)),
                  std::future_status::ready);
        EXPECT_EQ(bus.server->closed(), c.closed ? std::vector<uint>{stuckId} : std::vector<uint>{});
    }
}

TEST_F(ModelNotificationHooks, EveryNoticeHookIsInstalledAndPlacesThroughTheServer) {
    ASSERT_TRUE(test.server->start());
    model->flowMap().desktopNotices().start(systemNotificationHooks(*model, placer, main));
    settle();
    const auto& hooks = model->flowMap().desktopNotices().hooks();
    // Each hook is a std::function, and an empty one would throw when called, so a hook left out
    // of the installation is caught here by name.
    EXPECT_TRUE(
        hooks.placeSilentChannelNotice && hooks.placeBothSilentNotice && hooks.withdrawBothSilentNotices &&
        hooks.placeRunawayStopNotice && hooks.placeWriteFailureStopNotice &&
        hooks.placeStorageUnavailableStopNotice && hooks.placeRecordingsFolderNotice &&
        hooks.placeRevocationNotice && hooks.placeRecordingRefusedNotice && hooks.placePreMeetingReminder &&
        hooks.removePreMeetingReminder && hooks.placeStuckUploadNotice && hooks.withdrawStuckUploadNotice);
    EXPECT_TRUE(model->flowMap().desktopNotices().asksMicrophoneAhead());
    EXPECT_NE(model->flowMap().meetingPrompts().coordinator(), nullptr);
    EXPECT_NE(model->flowMap().desktopNotices().delegate(), nullptr);

    // Just this hook is called, to show that an installed hook reaches the server. The others are
    // checked for presence only.
    hooks.placeRunawayStopNotice(true);
    ASSERT_TRUE(eventually([&] { return test.server->notified().size() == 1; }));
    EXPECT_EQ(test.server->lastNotified().appName.toStdString(), "Orvik");
}

}  // namespace
}  // namespace ruzovired
