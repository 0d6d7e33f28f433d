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
    return row.endsAt.value_or(*row.startsAt + std::chrono::seconds(3600));
}

bool labelChooses(const UpcomingMeetingRow& row, const StatusItemLabel::Facts& facts,
                  const ZoneCalendar& calendar) {
    if (row.isSkipped || row.isRecorded || !row.startsAt)
        return false;
    if (facts.recordingMeetingId && row.meetingExternalId == *facts.recordingMeetingId)
        return false;
    const auto now = facts.meetingNow;
    if (*row.startsAt <= now)
        return labelEnd(row) > now;
    return calendar.local(*row.startsAt).day == calendar.local(now).day;
}

StatusItemLabel::Upcoming labelMeetingLine(const UpcomingMeetingRow& row, LabelInstant now) {
    const double s = labelSecondsBetween(now, *row.startsAt);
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

}  // namespace

StatusItemLabel StatusItemLabel::decide(const Facts& facts, const ZoneCalendar& calendar) {
    if (facts.autoStopDeadline) {
        const auto state = facts.state == MenuBarState::recording ? MenuBarState::idle : facts.state;
        return {state, autoStopLabel(*facts.autoStopDeadline, facts.plainNow)};
    }
    if (facts.state == MenuBarState::recording || facts.sessionRunning)
        return {facts.state, std::nullopt};
    if (facts.callOffered)
        return {facts.state, Upcoming{"Call detected", "", "\u00b7", false}};
    if (!facts.rows)
        return {facts.state, std::nullopt};
    const auto chosen =
        std::find_if(facts.rows->begin(), facts.rows->end(),
                     [&](const UpcomingMeetingRow& row) { return labelChooses(row, facts, calendar); });
    if (chosen == facts.rows->end())
        return {facts.state, std::nullopt};
    return {facts.state, labelMeetingLine(*chosen, facts.meetingNow)};
}

StatusItemLabel::Upcoming StatusItemLabel::autoStopLabel(Instant deadline, Instant now) {
    const double seconds = std::ceil(labelSecondsBetween(now, deadline));
    const auto left = seconds < 0 ? 0 : std::int64_t(seconds);
    return {"Stopped", "Undo " + std::to_string(left) + "s", "\u00b7", true};
}

std::string StatusItemLabel::tooltip() const {
    const std::string text = upcoming ? upcoming->text() : std::string(MenuBarStateLook::headline(state));
    return NotifyArguments::escapeMarkup(QString::fromStdString(text)).toStdString();
}

}  // namespace ruzovired
