/*
 * Keeps a list of calendars in step with a server through blocking calls made off the main thread.
 * An action takes a client, updates the held state, emits changed and gives ask two functions: one
 * makes the call, the other applies its outcome to the model. Visibility and sharing changes both
 * end in save, which shows the new row at once and puts the old one back on failure. Widening
 * sharing to the team takes two steps: chooseSharing fetches the impact into confirming_, then
 * confirmTeam consumes it and saves. Row changes need a loaded list, because calendar finds
 * nothing in any other state.
 */
#include "settings/calendars/VisibleCalendarsModel.h"

#include <algorithm>

#include "calendars/CalendarSelecting.h"
#include "calendars/CalendarSelection.h"
#include "calendars/CalendarSelectionsError.h"
#include "support/WorkerCall.h"

namespace ruzovired {

namespace {

// An exception_ptr reveals its type only by being rethrown. The pointer must not be null; any
// other exception gives false and so counts as an ordinary failure.
bool calendarsNotConnected(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const CalendarSelectionsError& error) {
        return error.kind() == CalendarSelectionsErrorKind::noCalendarConnection;
    } catch (...) {
        return false;
    }
}

std::vector<VisibleCalendar> visibleCalendarsOf(const std::vector<CalendarSelection>& selections) {
    std::vector<VisibleCalendar> rows;
    rows.reserve(selections.size());
    for (const auto& selection : selections) {
        rows.push_back(VisibleCalendarsModel::converted(selection));
    }
    return rows;
}

}  // namespace

// Stores the source without calling it; the state keeps its default kind, loading, until load
// runs.
VisibleCalendarsModel::VisibleCalendarsModel(ClientSource client, QObject* parent)
    : QObject(parent), client_(std::move(client)) {}

// Leaves client_ empty, so currentClient returns null and no operation gets as far as ask.
VisibleCalendarsModel::VisibleCalendarsModel(VisibleCalendarsState fixed,
                                             std::optional<TeamConfirm> confirming, QObject* parent)
    : QObject(parent), state_(std::move(fixed)), confirming_(std::move(confirming)) {}

VisibleCalendarsModel::~VisibleCalendarsModel() {
    // The tokens handed out by ask come from this source, so calls still running see the request.
    // The destructor does not wait for them.
    stop_.request_stop();
}

// busyOnly is the inverse of selectable: a selection with selectable false becomes a row with
// busyOnly true.
VisibleCalendar VisibleCalendarsModel::converted(const CalendarSelection& selection) {
    return VisibleCalendar{
        .id = selection.id,
        .name = selection.name,
        .colorHex = selection.color,
        .visible = selection.selected,
        .busyOnly = !selection.selectable,
        .primary = selection.primary,
        .sharing = selection.visibleToTeam ? CalendarSharing::team : CalendarSharing::onlyMe,
    };
}

std::shared_ptr<const CalendarSelecting> VisibleCalendarsModel::currentClient() const {
    // Calling an empty std::function would throw, so the fixed model's missing source is turned
    // into null here.
    return client_ ? client_() : nullptr;
}

template <typename Result>
void VisibleCalendarsModel::ask(std::shared_ptr<const CalendarSelecting> client,
                                std::function<Result(const CalendarSelecting&, std::stop_token)> call,
                                std::function<void(VisibleCalendarsModel&, Outcome<Result>)> apply) {
    // The worker's function owns the client and its own stop token, so it keeps the client alive
    // for the whole call and reads no member of the model.
    runOnWorker<VisibleCalendarsModel, Result>(
        this,
        [client = std::move(client), call = std::move(call), stop = stop_.get_token()] {
            return call(*client, stop);
        },
        std::move(apply));
}

void VisibleCalendarsModel::load() {
    if (loading_) {
        return;
    }
    auto client = currentClient();
    const bool showsList = state_.kind == VisibleCalendarsState::Kind::list;
    if (!client) {
        // A list already shown stays when there is no client. loading_ is still false here, so a
        // later load can try again.
        if (!showsList) {
            setState(VisibleCalendarsState{.kind = VisibleCalendarsState::Kind::failed});
        }
        return;
    }
    // Set before setState emits, so a slot that calls load again from changed returns at the
    // guard.
    loading_ = true;
    if (!showsList) {
        setState(VisibleCalendarsState{.kind = VisibleCalendarsState::Kind::loading});
    }
    ask<std::vector<CalendarSelection>>(
        std::move(client),
        [](const CalendarSelecting& selecting, std::stop_token stop) { return selecting.list(stop); },
        [](VisibleCalendarsModel& model, Outcome<std::vector<CalendarSelection>> outcome) {
            // Cleared before applyList emits, so a slot connected to changed may start the next
            // load.
            model.loading_ = false;
            model.applyList(std::move(outcome));
        });
}

void VisibleCalendarsModel::applyList(Outcome<std::vector<CalendarSelection>> outcome) {
    if (const auto* selections = std::get_if<std::vector<CalendarSelection>>(&outcome)) {
        state_ = VisibleCalendarsState::listOf(visibleCalendarsOf(*selections));
        errorLine_.reset();
    } else if (calendarsNotConnected(std::get<std::exception_ptr>(outcome))) {
        state_ = VisibleCalendarsState{.kind = VisibleCalendarsState::Kind::notConnected};
    } else if (state_.kind == VisibleCalendarsState::Kind::list) {
        errorLine_ = std::string(couldntLoad);
    } else {
        state_ = VisibleCalendarsState{.kind = VisibleCalendarsState::Kind::failed};
    }
    emit changed();
}

// The current rows stay until the answer arrives; a failure leaves them in place and sets the
// error line.
void VisibleCalendarsModel::reset() {
    auto client = currentClient();
    if (!client) {
        return;
    }
    // A pending Team choice was made against the list from before the reset, so it is dropped
    // before the request goes out.
    confirming_.reset();
    errorLine_.reset();
    emit changed();
    ask<std::vector<CalendarSelection>>(
        std::move(client),
        [](const CalendarSelecting& selecting, std::stop_token stop) { return selecting.reset(stop); },
        [](VisibleCalendarsModel& model, Outcome<std::vector<CalendarSelection>> outcome) {
            if (const auto* selections = std::get_if<std::vector<CalendarSelection>>(&outcome)) {
                model.state_ = VisibleCalendarsState::listOf(visibleCalendarsOf(*selections));
            } else {
                model.errorLine_ = std::string(couldntSave);
            }
            emit model.changed();
        });
}

void VisibleCalendarsModel::setVisible(const std::string& id, bool visible) {
    auto client = currentClient();
    if (!client) {
        return;
    }
    const auto previous = calendar(id);
    if (!previous) {
        return;
    }
    auto optimistic = *previous;
    optimistic.visible = visible;
    // Exactly one note is set: visible true gives justTurnedOn true and justTurnedOff false, and
    // visible false the reverse.
    optimistic.justTurnedOn = visible;
    optimistic.justTurnedOff = !visible;
    // Only a pending Team choice for this same calendar is dropped; one for another calendar
    // stays.
    if (confirming_ && confirming_->id == id) {
        confirming_.reset();
    }
    errorLine_.reset();
    // The true clears the notes on the other rows, so only the latest switched row carries one.
    // The empty option means this save passes no sharing value.
    save(*previous, optimistic, true, visible, std::nullopt, std::move(client));
}

void VisibleCalendarsModel::chooseSharing(const std::string& id, CalendarSharing sharing) {
    auto client = currentClient();
    if (!client) {
        return;
    }
    const auto row = calendar(id);
    // Choosing the sharing the row already has sends nothing and leaves the error line alone.
    if (!row || row->sharing == sharing) {
        return;
    }
    errorLine_.reset();
    // Narrowing to onlyMe exposes nothing new, so it is saved without a confirmation.
    if (sharing == CalendarSharing::onlyMe) {
        saveSharing(id, sharing, std::move(client));
        return;
    }
    // Announces the cleared error line while the impact is fetched; the row keeps its old sharing
    // until confirmTeam.
    emit changed();
    ask<CalendarVisibilityImpact>(
        std::move(client),
        [id](const CalendarSelecting& selecting, std::stop_token stop) {
            return selecting.visibilityImpact(id, stop);
        },
        [id, name = row->name](VisibleCalendarsModel& model, Outcome<CalendarVisibilityImpact> outcome) {
            if (const auto* impact = std::get_if<CalendarVisibilityImpact>(&outcome)) {
                model.confirming_ = TeamConfirm{.id = id, .name = name, .impact = *impact};
            } else {
                model.errorLine_ = std::string(couldntSave);
            }
            emit model.changed();
        });
}

void VisibleCalendarsModel::confirmTeam() {
    auto client = currentClient();
    if (!client) {
        return;
    }
    // Taking the choice out empties confirming_ at once, so a second call finds nothing and cannot
    // save twice.
    const auto pending = std::exchange(confirming_, std::nullopt);
    if (!pending) {
        return;
    }
    // Needed even though save emits too: saveSharing returns silently when the row is gone, and
    // the vanished confirmation must still be announced.
    emit changed();
    saveSharing(pending->id, CalendarSharing::team, std::move(client));
}

void VisibleCalendarsModel::saveSharing(const std::string& id, CalendarSharing sharing,
                                        std::shared_ptr<const CalendarSelecting> client) {
    // Looked up again because the list may have changed between the choice and its confirmation.
    const auto previous = calendar(id);
    if (!previous) {
        return;
    }
    auto optimistic = *previous;
    optimistic.sharing = sharing;
    save(*previous, optimistic, false, std::nullopt, sharing == CalendarSharing::team, std::move(client));
}

void VisibleCalendarsModel::save(VisibleCalendar previous, const VisibleCalendar& optimistic,
                                 bool clearingNotes, std::optional<bool> selected,
                                 std::optional<bool> visibleToTeam,
                                 std::shared_ptr<const CalendarSelecting> client) {
    // Numbers count per calendar, starting at 1. If two saves of one calendar get 1 and 2, the
    // answer to the first finds 2 stored and is dropped.
    const std::uint64_t number = ++saveNumbers_[optimistic.id];
    replace(optimistic, clearingNotes);
    emit changed();
    ask<CalendarSelection>(
        std::move(client),
        [id = optimistic.id, selected, visibleToTeam](const CalendarSelecting& selecting,
                                                      std::stop_token stop) {
            return selecting.update(id, selected, visibleToTeam, stop);
        },
        [previous = std::move(previous), notes = optimistic, number](VisibleCalendarsModel& model,
                                                                     Outcome<CalendarSelection> outcome) {
            // An earlier save of the same calendar answering late says nothing about the later one.
            if (model.saveNumbers_[previous.id] != number) {
                return;
            }
            if (const auto* selection = std::get_if<CalendarSelection>(&outcome)) {
                auto saved = converted(*selection);
                // converted returns both notes off, so the ones set by the optimistic row are
                // carried over to the server's row.
                saved.justTurnedOn = notes.justTurnedOn;
                saved.justTurnedOff = notes.justTurnedOff;
                // The false keeps the other rows' notes, which a later save of another calendar
                // may have set meanwhile.
                model.replace(saved, false);
            } else {
                model.replace(previous, false);
                model.errorLine_ = std::string(couldntSave);
            }
            emit model.changed();
        });
}

// Returns a copy, so callers can build an optimistic row from it without touching the shown list.
std::optional<VisibleCalendar> VisibleCalendarsModel::calendar(const std::string& id) const {
    if (state_.kind != VisibleCalendarsState::Kind::list) {
        return std::nullopt;
    }
    const auto& rows = state_.calendars;
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.id == id; });
    return found == rows.end() ? std::nullopt : std::optional(*found);
}

void VisibleCalendarsModel::replace(const VisibleCalendar& row, bool clearingNotes) {
    if (state_.kind != VisibleCalendarsState::Kind::list) {
        return;
    }
    auto& rows = state_.calendars;
    const auto found =
        std::find_if(rows.begin(), rows.end(), [&](const auto& each) { return each.id == row.id; });
    // A row can disappear while its save is under way, for example through a load; the answer then
    // changes no row.
    if (found == rows.end()) {
        return;
    }
    *found = row;
    if (clearingNotes) {
        for (auto& other : rows) {
            // Compares addresses to skip the row just written, whose own notes must survive.
            if (&other != &*found) {
                other.justTurnedOn = false;
                other.justTurnedOff = false;
            }
        }
    }
}

void VisibleCalendarsModel::setState(VisibleCalendarsState state) {
    state_ = std::move(state);
    emit changed();
}

void VisibleCalendarsModel::setConfirming(std::optional<TeamConfirm> confirming) {
    confirming_ = std::move(confirming);
    emit changed();
}

}  // namespace ruzovired
