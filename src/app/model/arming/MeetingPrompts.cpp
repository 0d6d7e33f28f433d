/*
 * Builds the prompts' coordinator and carries its work between two threads. Blocking calls are
 * posted to the background executor, and their continuations, like the record answers the
 * coordinator reports, are posted back to the main one. Posted main-thread work holds the flow
 * weakly and checks it on arrival, so nothing touches the model through a flow that has been
 * destroyed.
 */
#include "model/arming/MeetingPrompts.h"

#include <algorithm>
#include <stdexcept>

#include "model/MeetingPromptRoute.h"
#include "model/arming/MeetingPromptsModel.h"
#include "notifications/decisions/MeetingDecisionStore.h"
#include "notifications/prompts/MeetingNotificationCoordinator.h"
#include "notifications/prompts/MeetingNotificationScheduler.h"
#include "support/Executor.h"
#include "support/SystemLog.h"

namespace ruzovired {
namespace {

// Without a data folder the answers have no file: none is kept and every write fails and is logged.
std::filesystem::path decisionsFileOrNone(const std::function<std::filesystem::path()>& decisionsFile) {
    try {
        return decisionsFile();
    } catch (const std::exception& error) {
        SystemLog("notifications").error(std::string("meeting decisions have no file: ") + error.what());
        return {};
    }
}

void requirePromptsDependency(bool present, const char* name) {
    if (!present)
        throw std::invalid_argument(std::string("MeetingPrompts needs ") + name);
}

}  // namespace

// Building is a second step because `weak_from_this` yields an empty pointer until a shared
// pointer owns the object; called from the constructor, `build` would give the callback a flow it
// could never lock.
std::shared_ptr<MeetingPrompts> MeetingPrompts::make(Dependencies dependencies, MeetingPromptsModel& model) {
    std::shared_ptr<MeetingPrompts> prompts(new MeetingPrompts(std::move(dependencies), model));
    prompts->build();
    return prompts;
}

MeetingPrompts::MeetingPrompts(Dependencies dependencies, MeetingPromptsModel& model)
    : deps_(std::move(dependencies)), model_(model) {
    requirePromptsDependency(deps_.mainExecutor != nullptr, "mainExecutor");
    requirePromptsDependency(deps_.background != nullptr, "background");
    requirePromptsDependency(static_cast<bool>(deps_.now), "now");
    requirePromptsDependency(static_cast<bool>(deps_.decisionsFile), "decisionsFile");
}

// The coordinator reports an answer on the thread that handled it; the request goes to the main one.
void MeetingPrompts::build() {
    // The flow owns the coordinator that is given this callback, so a shared pointer to the flow
    // here could keep both alive for good.
    auto onOutcome = [self = weak_from_this(),
                      main = deps_.mainExecutor](const MeetingNotificationOutcome& outcome) {
        const auto* requested = std::get_if<MeetingNotificationOutcome::RecordRequested>(&outcome.value);
        if (!requested)
            return;
        main->post([self, id = requested->meetingExternalId] {
            if (const auto prompts = self.lock())
                prompts->recordAnswered(id);
        });
    };
    // The scheduler and `route()` share this one object, so what is done to the route later
    // reaches prompts placed through the scheduler.
    route_ = std::make_shared<MeetingPromptRoute>();
    coordinator_ = std::make_shared<MeetingNotificationCoordinator>(
        std::make_shared<MeetingNotificationScheduler>(route_),
        MeetingDecisionStore(decisionsFileOrNone(deps_.decisionsFile)), std::move(onOutcome));
}

void MeetingPrompts::recordAnswered(const std::string& meetingExternalId) {
    const auto& polled = model_.polledMeetings();
    const auto meeting = std::find_if(polled.begin(), polled.end(), [&](const RuzoviredMeeting& each) {
        return each.externalId == meetingExternalId;
    });
    // A meeting that has left the last poll by the time the answer arrives is not started.
    if (meeting != polled.end())
        model_.recordRequested(*meeting, true);
}

void MeetingPrompts::onWorker(std::function<void(MeetingNotificationCoordinator&)> work,
                              std::function<void()> then) {
    // The task shares ownership of the coordinator, so `work` runs even if the flow is destroyed
    // meanwhile; only `then` is dropped. `then` must hold a callable, as calling an empty function
    // throws.
    deps_.background->post([self = weak_from_this(), coordinator = coordinator_, work = std::move(work),
                            then = std::move(then), main = deps_.mainExecutor] {
        work(*coordinator);
        main->post([self, then] {
            if (self.lock())
                then();
        });
    });
}

void MeetingPrompts::skipThen(const std::string& meetingExternalId, std::function<void()> then) {
    // The time is read here, on the caller's thread, so the skip bears the moment it was asked for
    // and not when a worker got to it.
    onWorker(
        [meetingExternalId, at = deps_.now()](MeetingNotificationCoordinator& coordinator) {
            (void)coordinator.handle(MeetingNotificationAction::skip, meetingExternalId, at);
        },
        std::move(then));
}

}  // namespace ruzovired
