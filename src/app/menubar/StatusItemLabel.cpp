/*
 * Decides what the label says from a set of facts, with the present moment passed in among them.
 * labelLine() takes the first case that applies: a pending automatic stop, a recording or running
 * session, an offered call, then a meeting. decide() adds whether the user is signed in, and
 * tooltip() turns the result into escaped text.
 */
#include "menubar/StatusItemLabel.h"

#include <algorithm>
#include <cmath>

#include "halo/cards/meeting/HaloMeetingCardTexts.h"
#include "menubar/HaloMenuMeetings.h"
#include "menubar/MenuBarStateLook.h"
#include "notifications/NotifyArguments.h"

namespace ruzovired {

namespace {

using LabelInstant = StatusItemLabel::Instant;

double labelSecondsBetween(LabelInstant from, LabelInstant to) {
    return std::chrono::duration<double>(to - from).count();
}

LabelInstant labelEnd(const UpcomingMeetingRow& row) {
    // Without an end the meeting counts as one hour long. The start must be set even when there is
    // an end, because the argument of value_or is evaluated either way.
    return row.endsAt.value_or(*row.startsAt + std::chrono::seconds(3600));
}

bool labelChooses(const UpcomingMeetingRow& row, const StatusItemLabel::Facts& facts,
                  const ZoneCalendar& calendar) {
    if (row.isSkipped || row.isRecorded || !row.startsAt)
        return false;
    if (facts.recordingMeetingId && row.meetingExternalId == *facts.recordingMeetingId)
        return false;
    const auto now = facts.meetingNow;
    // A meeting under way stays until its end, whatever day it began. One still ahead must fall on
    // today's local date: at 23:50 a meeting at 00:10 is not chosen.
    if (*row.startsAt <= now)
        return labelEnd(row) > now;
    return calendar.local(*row.startsAt).day == calendar.local(now).day;
}

StatusItemLabel::Upcoming labelMeetingLine(const UpcomingMeetingRow& row, LabelInstant now) {
    const double s = labelSecondsBetween(now, *row.startsAt);
    // Counts by the second from two minutes before the start until the end; s is negative once the
    // meeting has begun.
    if (s <= 120 && now < labelEnd(row)) {
        std::string suffix = HaloMeetingCardTexts::when(s).text;
        if (suffix == "Starting now")
            suffix = "now";
        return {row.title, suffix, "\u2022", true};
    }
    std::string suffix = "now";
    if (*row.startsAt > now)
        suffix = "in " + HaloMenuMeetings::hoursAndMinutes(
                             std::max<std::int64_t>(1, std::int64_t(std::ceil(s / 60))));
    return {row.title, suffix, "\u00b7", false};
}

// A counting suffix without its seconds: "in 45s" is within the minute; any other count goes.
std::string labelCoarseSuffix(const StatusItemLabel::Upcoming& line) {
    const std::string& suffix = line.suffix;
    const auto space = suffix.rfind(' ');
    const std::string head = space == std::string::npos ? "" : suffix.substr(0, space);
    const std::string count = space == std::string::npos ? suffix : suffix.substr(space + 1);
    const bool seconds =
        count.size() > 1 && count.back() == 's' &&
        std::all_of(count.begin(), count.end() - 1, [](char c) { return c >= '0' && c <= '9'; });
    if (!line.ticksEverySecond || !seconds)
        return suffix;
    // "in 45s" becomes "in 1m" and "Undo 7s" becomes "Undo", while "now" has no count and was
    // returned above.
    return head == "in" ? "in 1m" : head;
}

StatusItemLabel labelLine(const StatusItemLabel::Facts& facts, const ZoneCalendar& calendar) {
    if (facts.autoStopDeadline) {
        // The line says "Stopped", so a state that still reads recording is shown as idle; other
        // states, such as a problem, stay.
        const auto state = facts.state == MenuBarState::recording ? MenuBarState::idle : facts.state;
        return {state, StatusItemLabel::autoStopLabel(*facts.autoStopDeadline, facts.plainNow)};
    }
    if (facts.state == MenuBarState::recording || facts.sessionRunning)
        return {facts.state, std::nullopt};
    if (facts.callOffered)
        return {facts.state, StatusItemLabel::Upcoming{"Call detected", "", "\u00b7", false}};
    if (!facts.rows)
        return {facts.state, std::nullopt};
    const auto chosen =
        std::find_if(facts.rows->begin(), facts.rows->end(),
                     [&](const UpcomingMeetingRow& row) { return labelChooses(row, facts, calendar); });
    if (chosen == facts.rows->end())
        return {facts.state, std::nullopt};
    return {facts.state, labelMeetingLine(*chosen, facts.meetingNow)};
}

}  // namespace

StatusItemLabel StatusItemLabel::decide(const Facts& facts, const ZoneCalendar& calendar) {
    StatusItemLabel label = labelLine(facts, calendar);
    label.signedIn = facts.signedIn;
    return label;
}

StatusItemLabel::Upcoming StatusItemLabel::autoStopLabel(Instant deadline, Instant now) {
    // Rounded up, so 4.2 s left reads "Undo 5s"; a deadline already past reads "Undo 0s".
    const double seconds = std::ceil(labelSecondsBetween(now, deadline));
    const auto left = seconds < 0 ? 0 : std::int64_t(seconds);
    return {"Stopped", "Undo " + std::to_string(left) + "s", "\u00b7", true};
}

std::string StatusItemLabel::tooltip() const {
    std::string text;
    if (upcoming)
        text = Upcoming{upcoming->title, labelCoarseSuffix(*upcoming), upcoming->separator, false}.text();
    else
        text = signedIn ? std::string(MenuBarStateLook::headline(state)) : "Not signed in";
    return NotifyArguments::escapeMarkup(QString::fromStdString(text)).toStdString();
}

}  // namespace ruzovired
