/*
 * Brings the placer's meeting prompts into line with a plan by comparing identifier sets,
 * withdrawing what is stale before placing what is planned. Two serials and a set of answered
 * meetings carry news from the other calls into a reconcile that is already running. State is
 * changed under the mutex first and the placer is called after, so a running reconcile can notice
 * the change at its next check.
 */
#include "notifications/prompts/MeetingNotificationScheduler.h"

#include <algorithm>
#include <iterator>

#include "notifications/vocabulary/NotificationPlacing.h"

namespace ruzovired {

namespace {

std::set<std::string> ourPrompts(const std::set<std::string>& identifiers) {
    std::set<std::string> ours;
    std::copy_if(
        identifiers.begin(), identifiers.end(), std::inserter(ours, ours.end()),
        [](const std::string& id) { return id.starts_with(ScheduledMeetingNotification::identifierPrefix); });
    return ours;
}

std::set<std::string> stalePrompts(const MeetingNotificationPlan& plan,
                                   const std::set<std::string>& ourPending,
                                   const std::set<std::string>& ourDelivered) {
    const auto planned = plan.identifiers();
    std::set<std::string> stale;
    // Works on sorted ranges, which the sets supply. A pending prompt is judged by its full
    // identifier, so one kind can go while the other stays.
    std::set_difference(ourPending.begin(), ourPending.end(), planned.begin(), planned.end(),
                        std::inserter(stale, stale.end()));
    // Delivered prompts are judged by meeting instead, so one already shown survives a plan that
    // no longer lists it. An identifier that yields no meeting id is left alone.
    for (const auto& id : ourDelivered) {
        const auto meeting = ScheduledMeetingNotification::meetingExternalIdFrom(id);
        if (meeting && !plan.liveMeetingIds.contains(*meeting)) {
            stale.insert(id);
        }
    }
    return stale;
}

}  // namespace

MeetingNotificationScheduler::MeetingNotificationScheduler(std::shared_ptr<NotificationPlacing> placer)
    : placer_(std::move(placer)) {}

std::set<std::string> MeetingNotificationScheduler::reconcile(const MeetingNotificationPlan& plan) {
    std::int64_t serial = 0;
    {
        const std::lock_guard guard(mutex_);
        serial = ++planSerial_;
        std::set<std::string> plannedMeetings;
        for (const auto& notification : plan.notifications) {
            plannedMeetings.insert(notification.meetingExternalId);
        }
        // Marks are kept only for meetings in this plan, so the set cannot grow without end.
        std::erase_if(answeredDuringReconcile_,
                      [&](const std::string& id) { return !plannedMeetings.contains(id); });
    }
    const auto ourPending = ourPrompts(placer_->pending());
    const auto ourDelivered = ourPrompts(placer_->delivered());
    auto stale = stalePrompts(plan, ourPending, ourDelivered);
    placer_->withdraw(stale);
    std::int64_t teardown = 0;
    {
        // Reading this late is sound: a withdrawAll that came earlier also raised planSerial_,
        // which stops placePlanned at its first check.
        const std::lock_guard guard(mutex_);
        teardown = teardownSerial_;
    }
    placePlanned(plan, serial, teardown);
    return stale;
}

void MeetingNotificationScheduler::placePlanned(const MeetingNotificationPlan& plan, std::int64_t serial,
                                                std::int64_t teardown) {
    std::set<std::string> placed;
    for (const auto& notification : plan.notifications) {
        {
            const std::lock_guard guard(mutex_);
            if (planSerial_ != serial) {
                return;
            }
            if (answeredDuringReconcile_.contains(notification.meetingExternalId)) {
                continue;
            }
        }
        placer_->place(notification);
        placed.insert(notification.identifier());
        bool tornDown = false;
        {
            // A withdrawAll may have listed the prompts before this one arrived, so the loop takes
            // back all it placed itself. A newer reconcile does not raise this serial.
            const std::lock_guard guard(mutex_);
            tornDown = teardownSerial_ != teardown;
        }
        if (tornDown) {
            placer_->withdraw(placed);
            return;
        }
    }
}

void MeetingNotificationScheduler::withdraw(const std::string& meetingExternalId) {
    {
        const std::lock_guard guard(mutex_);
        // Marked before the placer is called, so that a running reconcile skips the meeting from
        // its next check on.
        answeredDuringReconcile_.insert(meetingExternalId);
    }
    std::set<std::string> both;
    for (const auto kind : kAllMeetingNotificationKinds) {
        both.insert(ScheduledMeetingNotification::identifierFor(meetingExternalId, kind));
    }
    placer_->withdraw(both);
}

void MeetingNotificationScheduler::withdrawAll() {
    {
        const std::lock_guard guard(mutex_);
        // The first serial stops a reconcile before its next placement; the second catches one
        // whose placement is already under way.
        ++planSerial_;
        ++teardownSerial_;
        answeredDuringReconcile_.clear();
    }
    auto ours = ourPrompts(placer_->pending());
    ours.merge(ourPrompts(placer_->delivered()));
    placer_->withdraw(ours);
}

void MeetingNotificationScheduler::allowAgain(const std::string& meetingExternalId) {
    const std::lock_guard guard(mutex_);
    answeredDuringReconcile_.erase(meetingExternalId);
}

}  // namespace ruzovired
