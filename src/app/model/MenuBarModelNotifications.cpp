/*
 * Keeps the recording health in step with single reasons, chiefly the missing notification
 * permission. applyReason() adds a reason to the current health state or takes it out.
 * refreshNotificationAuthorization() reads the permission on a worker and applies the answer on
 * the main thread. grantNotifications() may open the desktop's settings first and then runs the
 * same refresh.
 */
#include <algorithm>

#include "capture/permissions/NotificationAuthorizationSource.h"
#include "health/RecordingHealth.h"
#include "health/RecordingHealthRuntime.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "support/Executor.h"

namespace ruzovired {
namespace {

// The reason once or not at all, every reason in declaration order.
std::vector<HealthReason> mergedHealthReasons(std::vector<HealthReason> reasons, HealthReason reason,
                                              bool present) {
    std::erase(reasons, reason);
    if (present)
        reasons.push_back(reason);
    // unique() drops only neighbouring duplicates, so the sort has to come first. Adding A to B, B
    // gives B, B, A, then A, B, B, and finally A, B.
    std::sort(reasons.begin(), reasons.end());
    reasons.erase(std::unique(reasons.begin(), reasons.end()), reasons.end());
    return reasons;
}

}  // namespace

void MenuBarModel::applyReason(HealthReason reason, bool present) {
    if (!deps_.healthRuntime)
        return;
    RecordingHealth& health = *deps_.healthRuntime->health();
    // A copy, so that the pointers taken from it below stay valid while the go calls change the
    // health.
    const RecordingHealthState state = health.state();
    if (const auto* armed = state.as<RecordingHealthState::Armed>()) {
        const auto reasons = mergedHealthReasons(armed->result.reasons, reason, present);
        // The check result is evaluated anew from the merged reasons, so it cannot disagree with
        // them.
        health.goArmed(PreMeetingCheckResult::evaluate(reasons));
    } else if (const auto* recording = state.as<RecordingHealthState::Recording>()) {
        health.goRecording(recording->elapsed, mergedHealthReasons(recording->reasons, reason, present));
    } else if (const auto* problem = state.as<RecordingHealthState::Problem>()) {
        const auto reasons = mergedHealthReasons(problem->reasons, reason, present);
        // Taking out the last reason ends the problem and returns to idle. The last branch is the
        // reverse: a reason that appears while idle makes a problem, and one that is absent
        // changes nothing.
        if (reasons.empty()) {
            health.goIdle();
        } else {
            health.goProblem(reasons);
        }
    } else if (state.is<RecordingHealthState::Idle>() && present) {
        health.goProblem({reason});
    }
}

// The source may talk to the notification server: it is read on a worker and the answer applied on
// the main thread.
void MenuBarModel::refreshNotificationAuthorization() {
    const auto source = notificationAuthorizationSource;
    if (!source)
        return;
    QPointer<MenuBarModel> self(this);
    deps_.background->post([self, source, main = deps_.mainExecutor] {
        // Any answer other than granted counts as missing and raises the reason, not only an
        // outright denial.
        const bool granted = source->notificationAuthorization() == NotificationAuthorizationState::granted;
        main->post([self, granted] {
            if (!self)
                return;
            self->setNotificationsGranted(granted);
            self->applyReason(HealthReason::notificationPermissionMissing, !granted);
        });
    });
}

// Without a notification server nothing can be asked: the desktop's notification settings open.
void MenuBarModel::grantNotifications() {
    if (!notificationsStarted_ || !notificationAuthorizationSource)
        return;
    QPointer<MenuBarModel> self(this);
    deps_.background->post([self, source = notificationAuthorizationSource,
                            launcher = notificationSettingsLauncher, main = deps_.mainExecutor] {
        // The settings open only on an outright denial. The refresh below follows in every case.
        if (source->notificationAuthorization() == NotificationAuthorizationState::denied && launcher)
            (void)launcher->launch();
        main->post([self] {
            if (!self)
                return;
            self->deps_.flows->refreshPermissionGrants();
            self->refreshNotificationAuthorization();
        });
    });
}

}  // namespace ruzovired
