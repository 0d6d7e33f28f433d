/*
 * Passes prompt calls on to the attached notification server, and answers with empty sets or does
 * nothing while there is none. Each call fetches the server once and uses that copy throughout.
 */
#include "model/MeetingPromptRoute.h"

namespace ruzovired {

void MeetingPromptRoute::attach(std::shared_ptr<NotificationPlacing> server) {
    const std::lock_guard guard(mutex_);
    // A call already under way keeps the old server alive through its own pointer and finishes
    // there.
    server_ = std::move(server);
}

bool MeetingPromptRoute::isAttached() const {
    return server() != nullptr;
}

std::shared_ptr<NotificationPlacing> MeetingPromptRoute::server() const {
    const std::lock_guard guard(mutex_);
    return server_;
}

std::set<std::string> MeetingPromptRoute::pending() {
    const auto target = server();
    return target ? target->pending() : std::set<std::string>{};
}

std::set<std::string> MeetingPromptRoute::delivered() {
    const auto target = server();
    return target ? target->delivered() : std::set<std::string>{};
}

void MeetingPromptRoute::place(const ScheduledMeetingNotification& notification) {
    if (const auto target = server())
        target->place(notification);
}

void MeetingPromptRoute::withdraw(const std::set<std::string>& identifiers) {
    if (const auto target = server())
        target->withdraw(identifiers);
}

}  // namespace ruzovired
