/*
 * Turns the upcoming meeting rows into the sections the status menu shows, and words the countdown
 * lines for them. Rows are first split into today and tomorrow by local day, then the next meeting
 * is picked from today's, and what remains becomes items with their badge and offers. The start
 * lines work from a start, an optional end and the current instant alone, so they can be asked
 * again as time passes without rebuilding the sections.
 */
#include "menubar/HaloMenuMeetings.h"

#include <algorithm>
#include <cmath>

#include "halo/cards/meeting/HaloMeetingCardTexts.h"
#include "library/MeetingsList.h"
#include "notifications/rows/UpcomingMeetings.h"

namespace ruzovired {

namespace {

using MeetingsInstant = HaloMenuMeetings::Instant;

MeetingsInstant meetingsEnd(MeetingsInstant start, const std::optional<MeetingsInstant>& end) {
    return end.value_or(start + std::chrono::seconds(3600));
}

// Needs a row with a start, which `sections` ensures by dropping the others. A meeting begun at
// 10:00 without an end counts until 11:00, but no longer at 11:00 itself.
bool meetingsIsNext(const UpcomingMeetingRow& row, MeetingsInstant now) {
    if (row.isSkipped || row.isRecorded)
        return false;
    return *row.startsAt > now || meetingsEnd(*row.startsAt, row.endsAt) > now;
}

HaloMenuMeetings::Item meetingsItem(const UpcomingMeetingRow& row, const HaloMenuMeetings::Request& request,
                                    const ZoneCalendar& calendar) {
    HaloMenuMeetings::Item item;
    item.id = row.meetingExternalId;
    item.title = row.title;
    item.isSkipped = row.isSkipped;
    item.isRecorded = row.isRecorded;
    item.subtitle =
        row.startsAt ? MeetingsList::timeRange(*row.startsAt, row.endsAt, calendar) : row.timeLabel;
    if (row.isRecorded)
        item.badge = std::string(UpcomingMeetings::recordedChip);
    else if (row.isSkipped)
        item.badge = "Skipped";
    else if (row.willRecord)
        item.badge = std::string(UpcomingMeetings::willRecordChip);
    item.offersRecord = request.canRecord && !row.isRecorded;
    item.isPromoted = request.promotedMeetingId && *request.promotedMeetingId == row.meetingExternalId;
    // Skipping needs `canRecord` and is offered on the promoted meeting alone, while it is neither
    // skipped, recorded nor due to be recorded.
    item.offersSkip = item.isPromoted && item.offersRecord && !row.isSkipped && !row.willRecord;
    return item;
}

}  // namespace

HaloMenuMeetings::Sections HaloMenuMeetings::sections(const Request& request, const ZoneCalendar& calendar) {
    // Days are compared as calendar days, so at 23:50 a meeting at 00:10 belongs to tomorrow
    // though it is twenty minutes away.
    const auto today = calendar.local(request.now).day;
    const auto tomorrow = today + std::chrono::days(1);
    std::vector<const UpcomingMeetingRow*> todays;
    std::vector<const UpcomingMeetingRow*> tomorrows;
    for (const auto& row : request.rows) {
        if (!row.startsAt ||
            (request.recordingMeetingId && row.meetingExternalId == *request.recordingMeetingId))
            continue;
        const auto day = calendar.local(*row.startsAt).day;
        if (day == today)
            todays.push_back(&row);
        else if (day == tomorrow)
            tomorrows.push_back(&row);
    }
    Sections sections;
    // Takes the first match in the order of the request's rows, which are not sorted here.
    const auto next = std::find_if(todays.begin(), todays.end(), [&](const UpcomingMeetingRow* row) {
        return meetingsIsNext(*row, request.now);
    });
    if (next != todays.end()) {
        const UpcomingMeetingRow& row = **next;
        std::string detail = MeetingsList::timeRange(*row.startsAt, row.endsAt, calendar);
        if (const auto platform = request.platforms.find(row.meetingExternalId);
            platform != request.platforms.end())
            detail += " \u00b7 " + platform->second;
        sections.next =
            Next{meetingsItem(row, request, calendar), row.startsAt, std::move(detail), row.endsAt};
    }
    // Matched by id, so a second row carrying the next meeting's id is left out as well.
    for (const auto* row : todays) {
        if (!sections.next || row->meetingExternalId != sections.next->item.id)
            sections.today.push_back(meetingsItem(*row, request, calendar));
    }
    for (const auto* row : tomorrows)
        sections.tomorrow.push_back(meetingsItem(*row, request, calendar));
    return sections;
}

HaloMenuMeetings::Build HaloMenuMeetings::build() {
    return [](const Request& request) { return sections(request, ZoneCalendar::current()); };
}

std::string HaloMenuMeetings::hoursAndMinutes(std::int64_t minutes) {
    if (minutes < 60)
        return std::to_string(minutes) + "m";
    if (minutes % 60 == 0)
        return std::to_string(minutes / 60) + "h";
    return std::to_string(minutes / 60) + "h " + std::to_string(minutes % 60) + "m";
}

std::string HaloMenuMeetings::startsLine(Instant startsAt, Instant now) {
    const double seconds = std::chrono::duration<double>(startsAt - now).count();
    // Rounded up ahead and down afterwards: 61 seconds ahead reads 2m, 119 seconds past reads 1m.
    // The minimum of one makes a meeting starting this instant read "Started 1m ago", not 0m.
    if (startsAt > now)
        return "Starts in " +
               hoursAndMinutes(std::max<std::int64_t>(1, std::int64_t(std::ceil(seconds / 60))));
    return "Started " + hoursAndMinutes(std::max<std::int64_t>(1, std::int64_t(std::floor(-seconds / 60)))) +
           " ago";
}

std::string HaloMenuMeetings::startsLine(Instant startsAt, std::optional<Instant> endsAt, Instant now) {
    const double seconds = std::chrono::duration<double>(startsAt - now).count();
    // Seconds go negative after the start, so this also covers the running meeting; from its end
    // on the plain wording takes over.
    if (seconds <= 120 && now < meetingsEnd(startsAt, endsAt)) {
        const std::string text = HaloMeetingCardTexts::when(seconds).text;
        return text.starts_with("in ") ? "Starts " + text : text;
    }
    return startsLine(startsAt, now);
}

}  // namespace ruzovired
