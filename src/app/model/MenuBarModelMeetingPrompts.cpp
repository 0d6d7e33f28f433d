#include <algorithm>

#include "model/MeetingPromptRoute.h"
#include "model/MenuBarModel.h"
#include "notifications/decisions/MeetingDecisionStore.h"
#include "notifications/prompts/MeetingNotificationCoordinator.h"
#include "notifications/prompts/MeetingNotificationScheduler.h"
#include "support/Executor.h"
#include "support/SystemLog.h"

namespace ruzovired {
namespace {

// Without a data folder the answers have no file: none is kept and every write fails and is logged.
std::filesystem::path decisionsFileOrNone(const MenuBarModel& model) {
    try {
        return model.meetingDecisionsURL();
    } catch (const std::exception& error) {
        SystemLog("notifications").error(std::string("meeting decisions have no file: ") + error.what());
        return {};
    }
}

}  // namespace

// A record answer starts the meeting the last poll listed, as if pressed; a skip needs nothing more,
// as the coordinator has stored it and withdrawn the prompts.
void MenuBarModel::buildMeetingNotificationCoordinator() {
    QPointer<MenuBarModel> self(this);
    auto onOutcome = [self, main = deps_.mainExecutor](const MeetingNotificationOutcome& outcome) {
        const auto* requested = std::get_if<MeetingNotificationOutcome::RecordRequested>(&outcome.value);
        if (!requested)
            return;
        main->post([self, id = requested->meetingExternalId] {
            if (!self)
                return;
            const auto& polled = self->lastPolledMeetings();
            const auto meeting =
                std::find_if(polled.begin(), polled.end(),
                             [&](const RuzoviredMeeting& each) { return each.externalId == id; });
            if (meeting != polled.end())
                self->meetingDecisions().recordRequested(*meeting, true);
        });
    };
    meetingPromptRoute_ = std::make_shared<MeetingPromptRoute>();
    notificationCoordinator_ = std::make_shared<MeetingNotificationCoordinator>(
        std::make_shared<MeetingNotificationScheduler>(meetingPromptRoute_),
        MeetingDecisionStore(decisionsFileOrNone(*this)), std::move(onOutcome));
}

void MenuBarModel::withCoordinatorOnWorker(std::function<void(MeetingNotificationCoordinator&)> work,
                                           std::function<void(MenuBarModel&)> then) {
    QPointer<MenuBarModel> self(this);
    deps_.background->post([self, coordinator = notificationCoordinator_, work = std::move(work),
                            then = std::move(then), main = deps_.mainExecutor] {
        work(*coordinator);
        main->post([self, then] {
            if (self)
                then(*self);
        });
    });
}

// Stored as skipped at the current time and the meeting's prompts withdrawn, before `then`.
void MenuBarModel::skipWithCoordinatorThen(const std::string& meetingExternalId,
                                           std::function<void(MenuBarModel&)> then) {
    withCoordinatorOnWorker(
        [meetingExternalId, at = deps_.now()](MeetingNotificationCoordinator& coordinator) {
            (void)coordinator.handle(MeetingNotificationAction::skip, meetingExternalId, at);
        },
        std::move(then));
}

}  // namespace ruzovired
