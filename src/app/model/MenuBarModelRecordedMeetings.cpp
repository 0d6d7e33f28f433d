/*
 * Derives what the menu shows about finished recordings from the store: which meetings are
 * recorded, how uploads stand, which are stuck and which can never be sent. One cheap listing
 * feeds the first two; the row snapshot is taken at most once per refresh and split by
 * isRemintRefused into the other two. A listing that fails leaves the earlier state untouched.
 */
#include <algorithm>

#include "consent/ConsentStore.h"
#include "library/RecordingLibrary.h"
#include "model/MenuBarModel.h"
#include "model/services/ServerStack.h"
#include "notifications/rows/ZoneCalendar.h"
#include "storage/RecordingStore.h"
#include "upload/PendingUploadSummary.h"

namespace ruzovired {
namespace {

// Oldest first; a row without a date goes last.
std::vector<LibraryRow> givenUpRows(const std::vector<LibraryRow>& rows, bool remintRefused) {
    std::vector<LibraryRow> kept;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(kept), [&](const LibraryRow& row) {
        return row.status == LibraryRowStatus::uploadGivenUp && row.isRemintRefused == remintRefused;
    });
    std::stable_sort(kept.begin(), kept.end(), [](const LibraryRow& a, const LibraryRow& b) {
        // Two undated rows compare as equal, which keeps the ordering strict, and the stable sort
        // leaves them in their given order. Dates none, 5, 3 come out as 3, 5, none.
        if (!a.createdAt || !b.createdAt)
            return a.createdAt.has_value() && !b.createdAt.has_value();
        return *a.createdAt < *b.createdAt;
    });
    return kept;
}

}  // namespace

// From the store's listing alone; the library's rows, which read every recording's folder, only
// while an upload failed or can never be sent.
void MenuBarModel::refreshRecordedMeetings() {
    if (!stack_->recordingStore())
        return;
    std::vector<RecordingItem> items;
    try {
        items = stack_->recordingStore()->list().items;
    } catch (const std::exception&) {
        return;
    }
    std::set<std::string> recorded;
    for (const RecordingItem& item : items) {
        // Unfinished recordings do not count yet, and those without a meeting id cannot be matched
        // to one.
        if (item.isFinalized && !item.meetingExternalId.empty())
            recorded.insert(item.meetingExternalId);
    }
    recordedMeetingIds_ = std::move(recorded);
    setPendingUploads(
        PendingUploadSummary::compute(items, deps_.now ? deps_.now() : std::chrono::system_clock::now()));
    std::optional<std::vector<LibraryRow>> rows;
    if (pendingUploads_.failed >= 1 || pendingUploads_.unsendable >= 1)
        rows = librarySnapshotRows();
    // A snapshot that failed is treated like no rows: the stuck list is emptied and the notice
    // removed, even though the counts are not zero.
    stuckUploadRows_ = pendingUploads_.failed >= 1 && rows ? stuckRows(*rows) : std::vector<LibraryRow>{};
    setUnsendableNotice(pendingUploads_.unsendable >= 1 && rows
                            ? unsendableNotice(*rows, unsendableMentionedIds())
                            : std::nullopt);
}

// Returns nullopt when there is no store or reading fails, which differs from an empty library. An
// installed recordingLibraryRows hook takes the place of the real snapshot.
std::optional<std::vector<LibraryRow>> MenuBarModel::librarySnapshotRows() const {
    if (!stack_->recordingStore())
        return std::nullopt;
    const Instant now = deps_.now ? deps_.now() : std::chrono::system_clock::now();
    try {
        if (recordingLibraryRows)
            return recordingLibraryRows(*stack_->recordingStore(), now);
        return RecordingLibrary(stack_->recordingStore(), libraryRowsWarningThresholdBytes)
            .snapshot(now, ZoneCalendar::current())
            .rows;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<LibraryRow> MenuBarModel::unsendableNotice(const std::vector<LibraryRow>& rows,
                                                         const std::set<std::string>& mentioned) {
    // Rows come oldest first, so the oldest one not yet mentioned wins; if A and B are given up
    // and A was mentioned, B is returned.
    for (const LibraryRow& row : givenUpRows(rows, true)) {
        if (!mentioned.contains(row.id.string()))
            return row;
    }
    return std::nullopt;
}

std::vector<LibraryRow> MenuBarModel::stuckRows(const std::vector<LibraryRow>& rows) {
    return givenUpRows(rows, false);
}

}  // namespace ruzovired
