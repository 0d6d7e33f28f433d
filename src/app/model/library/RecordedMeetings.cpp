/*
 * Works out which meetings have a finished recording here and which given-up uploads need the
 * user's attention. A refresh lists the store, replaces the id set, publishes the upload summary
 * through the model and, when that summary counts failed or unsendable uploads, reads the
 * library's rows to derive the stuck rows and a single notice. Marking the notice as shown writes
 * its id to the user defaults, where the next refresh finds it and picks another row. The ids and
 * stuck rows are held here, the summary and notice by the model.
 */
#include "model/library/RecordedMeetings.h"

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>

#include "library/RecordingLibrary.h"
#include "model/RequiredCollaborator.h"
#include "model/library/RecordedMeetingsModel.h"
#include "notifications/rows/ZoneCalendar.h"
#include "settings/UserDefaults.h"
#include "storage/RecordingStore.h"
#include "support/JsonNesting.h"
#include "upload/PendingUploadSummary.h"

namespace ruzovired {
namespace {

// Oldest first; a row without a date goes last.
std::vector<LibraryRow> givenUpRows(const std::vector<LibraryRow>& rows, bool remintRefused) {
    std::vector<LibraryRow> kept;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(kept), [&](const LibraryRow& row) {
        return row.status == LibraryRowStatus::uploadGivenUp && row.isRemintRefused == remintRefused;
    });
    // Two undated rows compare as equal, so the stable sort leaves them in the order the library
    // gave.
    std::stable_sort(kept.begin(), kept.end(), [](const LibraryRow& a, const LibraryRow& b) {
        if (!a.createdAt || !b.createdAt)
            return a.createdAt.has_value() && !b.createdAt.has_value();
        return *a.createdAt < *b.createdAt;
    });
    return kept;
}

}  // namespace

RecordedMeetings::RecordedMeetings(Dependencies dependencies, RecordedMeetingsModel& model)
    : deps_(std::move(dependencies)), model_(model) {
    requireCollaborator("RecordedMeetings", deps_.now, "a clock");
    requireCollaborator("RecordedMeetings", deps_.libraryRows, "the library's rows");
}

// From the store's listing alone; the library's rows, which read every recording's folder, only
// while an upload failed or can never be sent.
void RecordedMeetings::refresh() {
    const auto store = model_.recordingStore();
    if (!store)
        return;
    std::vector<RecordingItem> items;
    // The listing is completed before anything is assigned, so a throw here leaves the ids, the
    // summary and the rows untouched.
    try {
        items = store->list().items;
    } catch (const std::exception&) {
        return;
    }
    std::set<std::string> recorded;
    for (const RecordingItem& item : items) {
        // Unfinished recordings and those without a meeting id are left out; two recordings of one
        // meeting give one entry.
        if (item.isFinalized && !item.meetingExternalId.empty())
            recorded.insert(item.meetingExternalId);
    }
    ids_ = std::move(recorded);
    model_.setPendingUploads(PendingUploadSummary::compute(items, deps_.now()));
    // Read back after the publish, so the counts below belong to the summary just computed.
    const PendingUploadSummary& pending = model_.pendingUploads();
    std::optional<std::vector<LibraryRow>> rows;
    // One read serves both uses: with failed = 2 and unsendable = 0 the rows fill the stuck list
    // and the notice is cleared.
    if (pending.failed >= 1 || pending.unsendable >= 1)
        rows = librarySnapshotRows();
    stuckUploadRows_ = pending.failed >= 1 && rows ? stuckRows(*rows) : std::vector<LibraryRow>{};
    model_.setUnsendableNotice(
        pending.unsendable >= 1 && rows ? unsendableNotice(*rows, unsendableMentionedIds()) : std::nullopt);
}

std::optional<std::vector<LibraryRow>> RecordedMeetings::librarySnapshotRows() const {
    const auto store = model_.recordingStore();
    if (!store)
        return std::nullopt;
    try {
        return deps_.libraryRows(store, deps_.now());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void RecordedMeetings::setIds(std::set<std::string> ids) {
    ids_ = std::move(ids);
}

std::vector<LibraryRow> RecordedMeetings::snapshotRows(const std::shared_ptr<RecordingStore>& store,
                                                       Instant now) {
    return RecordingLibrary(store, libraryRowsWarningThresholdBytes)
        .snapshot(now, ZoneCalendar::current())
        .rows;
}

std::optional<LibraryRow> RecordedMeetings::unsendableNotice(const std::vector<LibraryRow>& rows,
                                                             const std::set<std::string>& mentioned) {
    // The rows come sorted, so the first one not yet mentioned is the oldest: with A before B and
    // A mentioned, B is returned.
    for (const LibraryRow& row : givenUpRows(rows, true)) {
        if (!mentioned.contains(row.id.string()))
            return row;
    }
    return std::nullopt;
}

std::vector<LibraryRow> RecordedMeetings::stuckRows(const std::vector<LibraryRow>& rows) {
    return givenUpRows(rows, false);
}

// The mentioned ids are kept as one JSON list of strings, sorted and without repeats.
std::set<std::string> RecordedMeetings::unsendableMentionedIds() const {
    std::set<std::string> mentioned;
    if (!deps_.defaults)
        return mentioned;
    const auto stored = deps_.defaults->stringValue(unsendableMentionedIdsKey);
    const auto parsed = parseBoundedJson(stored.value_or(""));
    // A stored value that is not an array counts as no mentions, and entries that are not strings
    // are skipped.
    if (parsed.is_array()) {
        for (const auto& entry : parsed) {
            if (entry.is_string())
                mentioned.insert(entry.get<std::string>());
        }
    }
    return mentioned;
}

void RecordedMeetings::markUnsendableNoticeShown() {
    const auto& notice = model_.unsendableNotice();
    if (!notice)
        return;
    std::set<std::string> mentioned = unsendableMentionedIds();
    if (deps_.defaults) {
        // The notice is a reference obtained from the model, so its id is read here, before the
        // model is told to clear it.
        mentioned.insert(notice->id.string());
        deps_.defaults->setString(unsendableMentionedIdsKey, nlohmann::json(mentioned).dump());
    }
    model_.setUnsendableNotice(std::nullopt);
}

}  // namespace ruzovired
