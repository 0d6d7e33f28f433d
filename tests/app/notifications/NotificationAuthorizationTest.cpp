/*
 * Runs two paths over a private session bus. One is the authorization state, which follows whether
 * a notification server owns the name or the bus could start one. The other is the way back of an
 * answer: a notice goes from the placer through a hand-fired trigger to the fake server, whose
 * action signal returns through the placer's answer handler to the delegate's callbacks. Signals
 * arrive asynchronously, so the tests poll with eventually before reading what callbacks wrote,
 * and that shared state is atomic or held under a mutex.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "NotificationTestBus.h"
#include "notifications/DBusNotificationAuthorization.h"
#include "notifications/delegate/MeetingNotificationDelegate.h"
#include "notifications/doubles/InlineExecutor.h"
#include "notifications/notes/NotesReadyNotification.h"
#include "notifications/notices/StuckUploadNoticeCenter.h"

namespace ruzovired {
namespace {

using testing::eventually;
using testing::NotificationTestBus;

TEST(DBusNotificationAuthorization, GrantedWhileAServerRunsOrCanBeStartedNeverUndecided) {
    std::atomic<int> changes = 0;
    NotificationTestBus test(false);
    auto authorization = DBusNotificationAuthorization(test.placer());
    authorization.onServerChanged([&] { ++changes; });

    EXPECT_EQ(authorization.notificationAuthorization(), NotificationAuthorizationState::denied);
    EXPECT_FALSE(authorization.request());

    ASSERT_TRUE(test.server->start());
    // The count is awaited before the state is read, so the query comes after the change was
    // reported. Starting the server brings it to 1 and stopping it to 2.
    ASSERT_TRUE(eventually([&] { return changes.load() == 1; }));
    EXPECT_EQ(authorization.notificationAuthorization(), NotificationAuthorizationState::granted);
    EXPECT_TRUE(authorization.request());

    test.server->stop();
    ASSERT_TRUE(eventually([&] { return changes.load() == 2; }));
    EXPECT_EQ(authorization.notificationAuthorization(), NotificationAuthorizationState::denied);
}

TEST(DBusNotificationAuthorization, AServerTheBusCanStartCountsAsGranted) {
    ruzovired::testing::TempDir services;
    // /bin/false exits at once, so no server ever takes the name. A granted state can come only
    // from the bus listing the name as startable.
    std::ofstream(services / "org.freedesktop.Notifications.service")
        << "[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/bin/false\n";
    ruzovired::testing::PrivateBus bus(QString::fromStdString(services.path().string()));
    ruzovired::testing::TempDir state;
    auto placer = std::make_shared<SystemNotificationPlacer>(
        SystemNotificationPlacer::Settings{bus.address(), state / "notifications.json", {}, {}});

    EXPECT_EQ(DBusNotificationAuthorization(placer).notificationAuthorization(),
              NotificationAuthorizationState::granted);
}

TEST(NotificationAnswers, TheServersAnswersReachTheDelegateWithTheRegistrysPayload) {
    NotificationTestBus test;
    std::mutex mutex;
    std::vector<Uuid> retried;
    std::vector<std::string> opened;
    int recordingsShown = 0;
    MeetingNotificationDelegate::Callbacks callbacks;
    callbacks.onStuckRetry = [&](const Uuid& id) {
        std::lock_guard lock(mutex);
        retried.push_back(id);
    };
    callbacks.onOpenNotes = [&](const std::string& path) {
        std::lock_guard lock(mutex);
        opened.push_back(path);
    };
    callbacks.onStuckOpenRecordings = [&] {
        std::lock_guard lock(mutex);
        ++recordingsShown;
    };
    auto delegate = std::make_shared<MeetingNotificationDelegate>(nullptr, std::make_shared<InlineExecutor>(),
                                                                  std::move(callbacks));
    auto placer = test.placer();
    // The handler holds its own shared_ptr, which keeps the delegate alive as long as the placer
    // may call it.
    placer->setAnswerHandler([delegate](const std::string& action, const std::string& category,
                                        const MeetingNotificationDelegate::UserInfo& userInfo,
                                        const std::string& identifier) {
        delegate->handle(action, category, userInfo, identifier);
    });
    const auto recordingId = *Uuid::parse("7D2A9C41-3B5E-4F60-A1B2-C3D4E5F60718");
    placer->add(StuckUploadNoticeCenter::request(recordingId, "Weekly sync", 1), "the stuck-upload notice");
    placer->placeNotesReady(NotesReadyNotification{"m-1", "Notes ready", "Open them", "/meetings/m-1"});
    // The firing order fixes the indexes read below: the stuck-upload notice goes first and
    // becomes notified()[0].
    ASSERT_TRUE(test.triggers->fire(std::string(StuckUploadNoticeCenter::identifier)));
    ASSERT_TRUE(test.triggers->fire(NotesReadyNotification::identifierFor("m-1")));
    ASSERT_TRUE(eventually([&] { return test.server->notified().size() == 2; }));
    const auto stuckId = test.server->notified()[0].id;
    const auto notesId = test.server->notified()[1].id;

    test.server->invokeAction(stuckId, "orvik.upload.stuck.retry");
    test.server->invokeAction(stuckId, "default");
    // The notes answer is sent last, so once its path has arrived the two earlier answers have
    // been handled too. The same "default" key leads to different callbacks because the category
    // differs.
    test.server->invokeAction(notesId, "default");
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        return !opened.empty();
    }));
    std::lock_guard lock(mutex);
    // The signal carries just a notice number and an action key. The recording id therefore has to
    // come from the payload kept when the notice was shown.
    EXPECT_EQ(retried, std::vector<Uuid>{recordingId});
    EXPECT_EQ(recordingsShown, 1);
    EXPECT_EQ(opened, std::vector<std::string>{"/meetings/m-1"});
}

}  // namespace
}  // namespace ruzovired
