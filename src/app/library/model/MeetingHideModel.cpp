/*
 * Hides and restores meetings on the server and keeps the matching local filter in step. The
 * operations share one path: fetch a client, publish what is known at once, then hand ask a
 * blocking call and a function that folds its outcome into the model and emits changed. A failed
 * call arrives as an exception pointer inside the outcome and ends as the error line or a failed
 * list. External ids drive the row filter, while the receipts lead from a server meeting id back
 * to its external id, so that a later restore can lift the filter.
 */
#include "library/model/MeetingHideModel.h"

#include "library/MeetingsList.h"
#include "meetings/hidden/MeetingHideError.h"
#include "meetings/hidden/MeetingHiding.h"
#include "support/Text.h"
#include "support/WorkerCall.h"

namespace ruzovired {

namespace {

// A hide the server answers with "no such meeting" counts as done: the meeting is out of the list.
bool hideMeansAlreadyGone(const std::exception_ptr& failure) {
    // Rethrowing is how the handlers get at the stored error's type; the pointer must not be null.
    try {
        std::rethrow_exception(failure);
    } catch (const MeetingHideError& error) {
        // The same answer can come in two shapes, as its own kind or as a server error with status
        // 404. A server error with status 500 stays a failure.
        return error.kind() == MeetingHideErrorKind::meetingNotFound ||
               (error.kind() == MeetingHideErrorKind::server && error.status() == 404);
    } catch (...) {
        // Other exception types count as ordinary failures and are swallowed here, so none escapes
        // into applyHide.
        return false;
    }
}

}  // namespace

MeetingHideModel::MeetingHideModel(ClientSource client, SelfUserId selfUserId, Roster roster, QObject* parent)
    : QObject(parent),
      client_(std::move(client)),
      selfUserId_(std::move(selfUserId)),
      roster_(std::move(roster)) {}

MeetingHideModel::~MeetingHideModel() {
    // Reaches the calls still running through the tokens that ask gave them; it asks them to end
    // and does not wait here.
    stop_.request_stop();
}

std::shared_ptr<const MeetingHiding> MeetingHideModel::currentClient() const {
    // An empty source gives null just as a source without a client does, so callers need only one
    // check.
    return client_ ? client_() : nullptr;
}

template <typename Result>
void MeetingHideModel::ask(std::shared_ptr<const MeetingHiding> client,
                           std::function<Result(const MeetingHiding&, std::stop_token)> call,
                           std::function<void(MeetingHideModel&, Outcome<Result>)> apply) {
    // The work owns the client and its token and does not touch the model, whose state is left to
    // apply.
    runOnWorker<MeetingHideModel, Result>(
        this,
        [client = std::move(client), call = std::move(call), stop = stop_.get_token()] {
            return call(*client, stop);
        },
        std::move(apply));
}

std::vector<LibraryRow> MeetingHideModel::visible(const std::vector<LibraryRow>& rows) const {
    if (hiddenExternalIds_.empty()) {
        return rows;
    }
    std::vector<LibraryRow> kept;
    kept.reserve(rows.size());
    for (const auto& row : rows) {
        // A row without an external id cannot match and is kept. With "a" hidden, the rows a, no
        // id, b become no id, b.
        if (!row.meetingExternalId || !hiddenExternalIds_.contains(*row.meetingExternalId)) {
            kept.push_back(row);
        }
    }
    return kept;
}

void MeetingHideModel::hide(const std::string& externalId) {
    auto client = currentClient();
    if (!client) {
        setErrorLine(std::string(MeetingsList::couldntHide));
        return;
    }
    // Drops the line of an earlier failure before the new attempt starts.
    setErrorLine(std::nullopt);
    ask<std::string>(
        std::move(client),
        [externalId](const MeetingHiding& hiding, std::stop_token stop) {
            // The server's own meeting id is kept because restoring is addressed by it, not by the
            // external id.
            return hiding.hide(externalId, stop).meetingId;
        },
        [externalId](MeetingHideModel& model, Outcome<std::string> outcome) {
            model.applyHide(externalId, std::move(outcome));
        });
}

void MeetingHideModel::applyHide(const std::string& externalId, Outcome<std::string> outcome) {
    if (const auto* meetingId = std::get_if<std::string>(&outcome)) {
        hiddenExternalIds_.insert(externalId);
        ownHides_[*meetingId] = externalId;
        // Replaces the notice of an earlier hide, so undo reaches just the latest one; the
        // receipts of earlier hides stay for restore.
        notice_ = Notice{.externalId = externalId, .meetingId = *meetingId};
    } else if (hideMeansAlreadyGone(std::get<std::exception_ptr>(outcome))) {
        // The row is filtered, but without a receipt or a notice, as no meeting id came back to
        // restore by.
        hiddenExternalIds_.insert(externalId);
    } else {
        errorLine_ = std::string(MeetingsList::couldntHide);
    }
    emit changed();
}

void MeetingHideModel::undo() {
    // A copy, because setErrorLine below emits changed and a listener may replace the notice
    // meanwhile.
    const auto notice = notice_;
    if (!notice) {
        return;
    }
    auto client = currentClient();
    if (!client) {
        return;
    }
    setErrorLine(std::nullopt);
    ask<std::monostate>(
        std::move(client),
        [meetingId = notice->meetingId](const MeetingHiding& hiding, std::stop_token stop) {
            hiding.restore(meetingId, stop);
            // The call yields no value, so monostate stands for success in the outcome.
            return std::monostate{};
        },
        [notice = *notice](MeetingHideModel& model, Outcome<std::monostate> outcome) {
            if (std::holds_alternative<std::monostate>(outcome)) {
                model.hiddenExternalIds_.erase(notice.externalId);
                model.ownHides_.erase(notice.meetingId);
                model.notice_.reset();
            } else {
                // The notice and the filter stay as they were, so undo can be tried again.
                model.errorLine_ = std::string(couldntRestore);
            }
            emit model.changed();
        });
}

void MeetingHideModel::loadHidden() {
    auto client = currentClient();
    if (!client) {
        hidden_ = HiddenState{.kind = HiddenState::Kind::failed};
        emit changed();
        return;
    }
    // Replaces the whole state, so the previously loaded meetings are gone while the new list
    // loads.
    hidden_ = HiddenState{.kind = HiddenState::Kind::loading};
    emit changed();
    ask<std::vector<HiddenMeeting>>(
        std::move(client),
        [](const MeetingHiding& hiding, std::stop_token stop) { return hiding.hiddenMeetings(stop); },
        [](MeetingHideModel& model, Outcome<std::vector<HiddenMeeting>> outcome) {
            if (auto* meetings = std::get_if<std::vector<HiddenMeeting>>(&outcome)) {
                model.hidden_ = HiddenState::listOf(std::move(*meetings));
            } else {
                model.hidden_ = HiddenState{.kind = HiddenState::Kind::failed};
            }
            emit model.changed();
        });
}

void MeetingHideModel::restore(const std::string& meetingId) {
    auto client = currentClient();
    if (!client) {
        return;
    }
    setErrorLine(std::nullopt);
    ask<std::monostate>(
        std::move(client),
        [meetingId](const MeetingHiding& hiding, std::stop_token stop) {
            hiding.restore(meetingId, stop);
            return std::monostate{};
        },
        [meetingId](MeetingHideModel& model, Outcome<std::monostate> outcome) {
            if (!std::holds_alternative<std::monostate>(outcome)) {
                model.errorLine_ = std::string(couldntRestore);
                emit model.changed();
                return;
            }
            // The state may have become loading or failed since the request went out; only a
            // loaded list has an entry to remove.
            if (model.hidden_.kind == HiddenState::Kind::list) {
                std::erase_if(model.hidden_.meetings,
                              [&](const HiddenMeeting& meeting) { return meeting.id == meetingId; });
            }
            // A meeting this model hid was filtered by its external id; the restore brings it back.
            if (const auto own = model.ownHides_.find(meetingId); own != model.ownHides_.end()) {
                // The external id is read through the iterator, so this must come before the
                // receipt is erased.
                model.hiddenExternalIds_.erase(own->second);
                model.ownHides_.erase(own);
            }
            emit model.changed();
        });
}

std::string MeetingHideModel::hiddenByText(const std::string& hiddenById,
                                           const std::optional<std::string>& selfId, const Roster& roster) {
    // Both sides are lowercased for the comparison with the own id, but the roster lookup below
    // uses the trimmed id with its case unchanged.
    const auto id = trimWhitespace(hiddenById);
    if (selfId && !selfId->empty() && lowercased(id) == lowercased(*selfId)) {
        return std::string(hiddenByYou);
    }
    if (const auto entry = roster.find(id); entry != roster.end()) {
        const auto& name = entry->second;
        // Takes the first word of the name: for " Blue Sky" start is 1 and end is 5, giving the
        // four letters "Blue". A single word runs to the end of the string, and an empty or
        // all-space name falls through to the teammate text.
        const auto start = name.find_first_not_of(' ');
        if (start != std::string::npos) {
            const auto end = name.find(' ', start);
            return std::string(hiddenByPrefix) +
                   name.substr(start, end == std::string::npos ? end : end - start);
        }
    }
    return std::string(hiddenByTeammate);
}

void MeetingHideModel::setNotice(std::optional<Notice> notice) {
    notice_ = std::move(notice);
    emit changed();
}

void MeetingHideModel::setErrorLine(std::optional<std::string> line) {
    errorLine_ = std::move(line);
    emit changed();
}

}  // namespace ruzovired
