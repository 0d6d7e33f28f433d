#include <gtest/gtest.h>

#include "NotificationTestBus.h"
#include "health/RecordingHealth.h"
#include "health/RecordingHealthRuntime.h"
#include "model/HaloMenuActionsTable.h"
#include "model/MenuBarModel.h"
#include "model/SystemNotificationHooks.h"
#include "model/doubles/RecordingModelFlows.h"
#include "support/doubles/ManualClock.h"
#include "support/doubles/ManualExecutor.h"
#include "support/doubles/ManualHealthTickScheduler.h"

namespace ruzovired {
namespace {

using testing::eventually;
using testing::NotificationTestBus;

class ModelNotificationHooks : public ::testing::Test {
  protected:
    ModelNotificationHooks() {
        ModelDependencies deps;
        deps.mainExecutor = main;
        deps.background = background;
        deps.flows = std::make_shared<RecordingModelFlows>();
        deps.healthRuntime = health;
        deps.supportDirOverride = test.temp / "support";
        model = std::make_unique<MenuBarModel>(std::move(deps));
    }
    void settle() {
        while (background->drain() + main->drain() > 0) {
        }
    }
    bool missingReasonShown() const {
        const auto reasons = health->health()->state().reasons();
        return std::find(reasons.begin(), reasons.end(), HealthReason::notificationPermissionMissing) !=
               reasons.end();
    }

    NotificationTestBus test{false};
    std::shared_ptr<SystemNotificationPlacer> placer = test.placer();
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> background = std::make_shared<ManualExecutor>();
    std::shared_ptr<RecordingHealthRuntime> health = std::make_shared<RecordingHealthRuntime>(
        nullptr, std::make_shared<ManualHealthClock>(0), std::make_shared<ManualHealthTickScheduler>(), 0.1);
    std::unique_ptr<MenuBarModel> model;
};

TEST_F(ModelNotificationHooks, NoServerDeniesNoticesAndAServerStartingAllowsThemWithoutARestart) {
    model->startNotifications(systemNotificationHooks(*model, placer, main));
    settle();
    EXPECT_FALSE(model->notificationsGranted());
    EXPECT_TRUE(missingReasonShown());

    ASSERT_TRUE(test.server->start());
    ASSERT_TRUE(eventually([&] { return main->pending() > 0; }))
        << "the owner change reaches the main thread";
    settle();
    EXPECT_TRUE(model->notificationsGranted());
    EXPECT_FALSE(missingReasonShown());
}

TEST_F(ModelNotificationHooks, ARefusedPressBecomesOneNoticeWhoseBodyLeavesOutCheckItHere) {
    ASSERT_TRUE(test.server->start());
    model->startNotifications(systemNotificationHooks(*model, placer, main));
    settle();
    ASSERT_TRUE(model->notificationsGranted());
    model->haloMenu.recordChosenMeetingFromHaloMenu = [this](const std::string&) {
        model->setLastError(menuChangedSentence);
        return false;
    };

    haloMenuActions(*model, {}, std::nullopt, std::nullopt, std::nullopt).onRecordChosenMeeting("m-1");

    ASSERT_TRUE(eventually([&] { return test.server->notified().size() == 1; }));
    const auto notice = test.server->notified().front();
    EXPECT_EQ(notice.summary.toStdString(), "Orvik didn't start recording");
    EXPECT_EQ(notice.body.toStdString(),
              "The next meeting changed while the menu was open, so nothing was changed.");
}

}  // namespace
}  // namespace ruzovired
