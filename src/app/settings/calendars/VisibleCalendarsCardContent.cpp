/*
 * Turns the model's state, the pending confirmation and the fold flag into a plain value for the
 * card to draw. The state picks the body first, and only the list state goes on to build rows and
 * a toggle title. Nothing is kept between calls.
 */
#include "settings/calendars/VisibleCalendarsCardContent.h"

#include <algorithm>

#include "settings/calendars/VisibleCalendarsCard.h"

namespace ruzovired {

VisibleCalendarsCardContent VisibleCalendarsCardContent::of(
    const VisibleCalendarsState& state, const std::optional<VisibleCalendarsModel::TeamConfirm>& confirming,
    bool expanded) {
    using Kind = VisibleCalendarsState::Kind;
    VisibleCalendarsCardContent content;
    // The other states return early with the defaults: no rows, no toggle, no reset button and no
    // footer.
    switch (state.kind) {
        case Kind::loading:
            content.body = Body::placeholder;
            return content;
        case Kind::notConnected:
            content.body = Body::notConnected;
            return content;
        case Kind::failed:
            content.body = Body::failed;
            return content;
        case Kind::list:
            break;
    }
    content.body = Body::list;
    content.showsReset = true;
    content.showsFooter = true;
    const auto& calendars = state.calendars;
    // Folding needs more than five calendars. With five, all show; with six of which two fold,
    // four rows show and the toggle reads "Show 2 more".
    const bool foldable = calendars.size() > static_cast<std::size_t>(kFoldsAbove);
    const auto folded = std::count_if(calendars.begin(), calendars.end(), &folds);
    for (const auto& calendar : calendars) {
        if (foldable && !expanded && folds(calendar)) {
            continue;
        }
        content.rows.push_back(rowOf(calendar, confirming));
    }
    // A long list in which nothing folds gets no toggle.
    if (foldable && folded > 0) {
        content.toggle = expanded ? std::string(VisibleCalendarsCard::showFewer)
                                  : "Show " + std::to_string(folded) + " more";
    }
    return content;
}

VisibleCalendarsCardContent::Row VisibleCalendarsCardContent::rowOf(
    const VisibleCalendar& calendar, const std::optional<VisibleCalendarsModel::TeamConfirm>& confirming) {
    Row row{.calendar = calendar};
    // Free/busy only is tested first, so it wins over a recent switch change and its note stays on
    // one line.
    if (calendar.busyOnly) {
        row.note = std::string(VisibleCalendarsCard::busyOnlyNote);
    } else if (calendar.visible && calendar.justTurnedOn) {
        row.note = std::string(VisibleCalendarsCard::turnedOnNote);
        row.noteWraps = true;
    } else if (!calendar.visible && calendar.justTurnedOff) {
        row.note = std::string(VisibleCalendarsCard::turnedOffNote);
        row.noteWraps = true;
    }
    row.dotOpacity = calendar.busyOnly ? kBusyOnlyDotOpacity : 1;
    row.nameMuted = calendar.busyOnly;
    row.showsSharing = calendar.visible && !calendar.busyOnly;
    // A free/busy calendar shows its switch off and disabled even when it is marked visible.
    row.switchOn = calendar.visible && !calendar.busyOnly;
    row.switchEnabled = !calendar.busyOnly;
    // A pending confirmation shows no strip while its calendar is off. The sentence uses the name
    // held in the confirmation, not the calendar's.
    if (calendar.visible && confirming && confirming->id == calendar.id) {
        row.strip = VisibleCalendarsCard::confirmTeam(confirming->impact, confirming->name);
    }
    return row;
}

}  // namespace ruzovired
