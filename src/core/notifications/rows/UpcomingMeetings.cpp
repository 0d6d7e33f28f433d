/*
 * Filters the meetings down to those worth listing, words each one's time and remaining detail,
 * then sorts and cuts the list. Each meeting passes through rowFor, which either rejects it or
 * fills a complete row, so the later steps can count on a start being present. promoted then
 * searches such a list and depends on its order to find the earliest candidate.
 */
#include "notifications/rows/UpcomingMeetings.h"

#include <algorithm>

#include "library/LibraryFormat.h"
#include "meetings/RuzoviredMeeting.h"
#include "notifications/prompts/MeetingNotificationCopy.h"
#include "notifications/rows/ZoneCalendar.h"
#include "support/ClockStyle.h"

namespace ruzovired::UpcomingMeetings {

namespace {

constexpr std::chrono::seconds kRowDayLong{86'400};
// Shorter than the planner's 14,400 s: a meeting without an end leaves the list after an hour
// while its delivered prompts may still stay.
constexpr std::chrono::seconds kRowOpenEndedLength{3600};
constexpr std::chrono::seconds kRowStartsSoon{600};

std::string rowTimeLabel(Instant startsAt, Instant now, const ZoneCalendar& calendar) {
    const auto start = calendar.local(startsAt);
    const auto clock = ClockStyle::time(calendar.wall(startsAt));
    // Compares calendar days in the zone, not elapsed time: at 23:50 a meeting starting at 00:10
    // already gets its weekday.
    return start.day == calendar.local(now).day ? clock : start.weekday + " " + clock;
}

std::optional<std::string> inProgressMeta(const RuzoviredMeeting& meeting, Instant now) {
    if (meeting.endsAt) {
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(*meeting.endsAt - now).count();
        // Under a minute there is no whole minute left to tell, so 59 s gives the bare text and 60
        // s the first "left" text.
        if (left > 59) {
            return std::string(inProgress) + " \u00B7 " + LibraryFormat::duration(left) + " left";
        }
    }
    return std::string(inProgress);
}

std::optional<std::string> rowMeta(const RuzoviredMeeting& meeting, Instant startsAt, Instant now,
                                   bool isInProgress) {
    if (isInProgress) {
        return inProgressMeta(meeting, now);
    }
    const auto lead = startsAt - now;
    if (lead <= kRowStartsSoon) {
        // Rounds up, so a lead of 61 s reads "Starts in 2 min" and one of 600 s reads 10. Meetings
        // already begun were handled above, so the lead is positive here.
        const auto minutes = std::max<std::int64_t>(1, std::chrono::ceil<std::chrono::minutes>(lead).count());
        return "Starts in " + std::to_string(minutes) + " min";
    }
    // Further off than ten minutes, the row tells the meeting's length; without an end there is
    // nothing to tell.
    if (meeting.endsAt) {
        return LibraryFormat::duration(
            std::chrono::duration_cast<std::chrono::seconds>(*meeting.endsAt - startsAt).count());
    }
    return std::nullopt;
}

std::optional<UpcomingMeetingRow> rowFor(const RuzoviredMeeting& meeting, Instant now,
                                         const std::set<std::string>& skipped,
                                         const std::set<std::string>& recorded,
                                         const std::set<std::string>& armed, const ZoneCalendar& calendar) {
    if (!meeting.startsAt) {
        return std::nullopt;
    }
    const auto startsAt = *meeting.startsAt;
    if (meeting.endsAt && *meeting.endsAt - startsAt >= kRowDayLong) {
        return std::nullopt;
    }
    // The assumed hour only decides whether the meeting is over; the row's own endsAt stays
    // absent.
    const auto effectiveEnd = meeting.endsAt.value_or(startsAt + kRowOpenEndedLength);
    if (effectiveEnd <= now) {
        return std::nullopt;
    }
    // A start equal to `now` counts as in progress, which also turns willRecord off for an armed
    // meeting.
    const bool isInProgress = startsAt <= now;
    return UpcomingMeetingRow{.meetingExternalId = meeting.externalId,
                              .timeLabel = rowTimeLabel(startsAt, now, calendar),
                              .title = MeetingNotificationCopy::displayTitle(meeting),
                              .meta = rowMeta(meeting, startsAt, now, isInProgress),
                              .isSkipped = skipped.contains(meeting.externalId),
                              .isRecorded = recorded.contains(meeting.externalId),
                              .willRecord = armed.contains(meeting.externalId) && !isInProgress,
                              .isInProgress = isInProgress,
                              .startsAt = startsAt,
                              .endsAt = meeting.endsAt};
}

}  // namespace

std::vector<UpcomingMeetingRow> rows(const std::vector<RuzoviredMeeting>& meetings, Instant now,
                                     const std::set<std::string>& skipped,
                                     const std::set<std::string>& recorded,
                                     const std::set<std::string>& armed, const ZoneCalendar& calendar,
                                     int limit) {
    std::vector<UpcomingMeetingRow> result;
    for (const auto& meeting : meetings) {
        if (auto row = rowFor(meeting, now, skipped, recorded, armed, calendar)) {
            result.push_back(std::move(*row));
        }
    }
    // Every row here came from rowFor, so startsAt can be dereferenced. Rows equal in both start
    // and id keep the order of the input.
    std::stable_sort(result.begin(), result.end(),
                     [](const UpcomingMeetingRow& a, const UpcomingMeetingRow& b) {
                         if (*a.startsAt != *b.startsAt) {
                             return *a.startsAt < *b.startsAt;
                         }
                         return a.meetingExternalId < b.meetingExternalId;
                     });
    // A negative limit becomes 0 before the cast, which would otherwise turn -1 into a huge size.
    // The inner minimum means resize only ever shrinks.
    result.resize(std::min<std::size_t>(result.size(), static_cast<std::size_t>(std::max(limit, 0))));
    return result;
}

std::optional<UpcomingMeetingRow> promoted(const std::vector<UpcomingMeetingRow>& rows, Instant now) {
    const auto found = std::find_if(rows.begin(), rows.end(), [now](const UpcomingMeetingRow& row) {
        // isInProgress dates from when the row was built, while the lead is measured from this
        // `now`. A start exactly 3600 s away still qualifies. A row not in progress must have a
        // start, as it is dereferenced unchecked.
        return !row.isSkipped && !row.isRecorded &&
               (row.isInProgress || *row.startsAt - now <= promotionWindow);
    });
    return found == rows.end() ? std::nullopt : std::optional(*found);
}

}  // namespace ruzovired::UpcomingMeetings
