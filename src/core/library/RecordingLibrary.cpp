/*
 * Turns the store's contents into library rows and runs deletes, age cut-offs and exports on it.
 * snapshot joins the disk inventory with the readable records; idsOlderThan and planCutoff work on
 * such a snapshot alone, without asking the store, and yield ids that the delete methods take.
 * Deletes go one recording at a time, and a failed deletion is thrown together with the tally so
 * far, because what went before it stays deleted.
 */
#include "library/RecordingLibrary.h"

#include <algorithm>
#include <map>
#include <set>

#include "library/LibraryFormat.h"
#include "library/RecordingExport.h"
#include "settings/RuzoviredSettings.h"
#include "storage/RecordingStore.h"

namespace ruzovired {

namespace {

// Built from the disk entry alone, as there is no record to read; without a creation time the
// subtitle stays empty.
LibraryRow unreadableLibraryRow(const DiskEntry& entry, const ZoneCalendar& calendar) {
    LibraryRow row{.id = entry.id};
    row.title = std::string(LibraryRow::unreadableTitle);
    row.subtitle = entry.createdAt ? LibraryFormat::day(*entry.createdAt, calendar) : std::string();
    row.sizeText = LibraryFormat::size(entry.bytes);
    row.status = LibraryRowStatus::unreadable;
    row.onDiskBytes = entry.bytes;
    row.createdAt = entry.createdAt;
    return row;
}

// An unfinalized recording that has recovery set does not count as live, so deleteIds lets it go.
bool isLiveRecording(const RecordingItem& item) {
    return !item.isFinalized && !item.recovery;
}

}  // namespace

RecordingLibrary::RecordingLibrary(std::shared_ptr<RecordingStore> store, std::int64_t warningThresholdBytes)
    : store_(std::move(store)), threshold_([warningThresholdBytes] { return warningThresholdBytes; }) {}

RecordingLibrary::RecordingLibrary(std::shared_ptr<RecordingStore> store,
                                   std::shared_ptr<const UserDefaults> defaults)
    : store_(std::move(store)), threshold_([defaults = std::move(defaults)] {
          return RuzoviredSettings::load(*defaults).storageWarnBytes;
      }) {}

std::int64_t RecordingLibrary::warningThresholdBytes() const {
    // A preference of 0 or below becomes 1, so callers get a positive threshold.
    return std::max<std::int64_t>(1, threshold_());
}

LibrarySnapshot RecordingLibrary::snapshot(Instant now, const ZoneCalendar& calendar) {
    const auto inventory = store_->diskInventory();
    auto listed = store_->list();
    // Points into listed.items, so listed must stay alive and unchanged until the rows are built.
    std::map<Uuid, const RecordingItem*> byId;
    std::vector<Uuid> ids;
    for (const auto& item : listed.items) {
        byId.emplace(item.id, &item);
        ids.push_back(item.id);
    }
    auto people = store_->readPeople(ids);
    std::vector<LibraryRow> rows;
    rows.reserve(inventory.size());
    for (const auto& entry : inventory) {
        const auto found = byId.find(entry.id);
        // The inventory decides which rows exist: an entry on disk without a listed record still
        // gets a row, so its bytes stay visible, while a listed record without an entry gets none.
        if (found == byId.end()) {
            rows.push_back(unreadableLibraryRow(entry, calendar));
            continue;
        }
        auto names = people.find(entry.id);
        rows.push_back(
            LibraryRow::make(*found->second, entry.bytes, now, calendar,
                             names == people.end() ? std::vector<std::string>{} : std::move(names->second)));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const LibraryRow& a, const LibraryRow& b) {
        // Newest first. Rows without a creation time count as the earliest instant and sink to the
        // end; equal times keep the inventory's order.
        const auto earliest = Instant::min();
        return a.createdAt.value_or(earliest) > b.createdAt.value_or(earliest);
    });
    return {.rows = std::move(rows), .warningThresholdBytes = warningThresholdBytes()};
}

LibraryDeleteResult RecordingLibrary::deleteIds(const std::vector<Uuid>& ids) {
    // A pass of its own ahead of any deletion, so one live recording among the ids refuses the
    // whole request with nothing gone.
    for (const auto& id : ids) {
        try {
            if (isLiveRecording(store_->item(id))) {
                throw RecordingLibraryError::stillRecording(id);
            }
        } catch (const RecordingLibraryError&) {
            // This type is a std::exception too; without this clause the handler below would
            // swallow the refusal.
            throw;
        } catch (const std::exception&) {
            // An unreadable record is no reason to refuse the others.
        }
    }
    LibraryDeleteResult done;
    std::vector<std::string> candidates;
    for (const auto& id : ids) {
        // The size and the meeting have to be read before the deletion takes them away. An
        // unreadable record merely leaves the meeting unset and is deleted all the same.
        const auto bytes = store_->onDiskBytes(id);
        std::optional<std::string> meeting;
        try {
            meeting = store_->item(id).meetingExternalId;
        } catch (const std::exception&) {
        }
        try {
            store_->deleteItem(id);
        } catch (const std::exception&) {
            // The earlier deletions stand, so their emptied meetings are reported too. The call
            // handles its own exceptions, so std::current_exception below is still the failed
            // deletion.
            done.meetingExternalIds = emptiedMeetings(candidates);
            throw RecordingLibraryError::partiallyDeleted(std::move(done), std::current_exception());
        }
        done.freedBytes += bytes;
        ++done.deletedCount;
        if (meeting) {
            candidates.push_back(std::move(*meeting));
        }
    }
    done.meetingExternalIds = emptiedMeetings(candidates);
    return done;
}

// Keeps those candidates that no remaining listed recording refers to. If two recordings share a
// meeting and one is deleted, the meeting is still held and is left out.
std::vector<std::string> RecordingLibrary::emptiedMeetings(const std::vector<std::string>& candidates) {
    if (candidates.empty()) {
        return {};
    }
    RecordingStore::ListResult remaining;
    try {
        remaining = store_->list();
    } catch (const std::exception&) {
        // Without the list nothing shows that a meeting is empty, so none is reported.
        return {};
    }
    std::set<std::string> stillHeld;
    for (const auto& item : remaining.items) {
        stillHeld.insert(item.meetingExternalId);
    }
    std::vector<std::string> emptied;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(emptied),
                 [&stillHeld](const std::string& id) { return !stillHeld.contains(id); });
    return emptied;
}

LibraryDeleteResult RecordingLibrary::deleteTranscripts(const std::vector<Uuid>& ids) {
    LibraryDeleteResult done;
    for (const auto& id : ids) {
        try {
            const auto bytes = store_->item(id).transcriptEncryptedBytes;
            // A recording without a transcript is passed over and not counted as deleted.
            if (bytes <= 0) {
                continue;
            }
            store_->deleteTranscript(id);
            done.freedBytes += bytes;
            ++done.deletedCount;
        } catch (const std::exception&) {
            // Unlike in deleteIds, a record that cannot be read also stops the run here.
            throw RecordingLibraryError::partiallyDeleted(std::move(done), std::current_exception());
        }
    }
    return done;
}

std::vector<Uuid> RecordingLibrary::idsOlderThan(Instant date, const LibrarySnapshot& snapshot) {
    std::vector<Uuid> ids;
    for (const auto& row : snapshot.rows) {
        // Unreadable rows fail this test, so an age cut-off does not pick them. A row created
        // exactly at the date is kept, as the comparison below is strict.
        const bool settled = row.status == LibraryRowStatus::analysed || row.status == LibraryRowStatus::sent;
        if (!row.isInFlight && settled && row.createdAt && *row.createdAt < date) {
            ids.push_back(row.id);
        }
    }
    return ids;
}

LibraryCutoffPlan RecordingLibrary::planCutoff(LibraryCutoff cutoff, const LibrarySnapshot& snapshot,
                                               Instant now, const ZoneCalendar& calendar) {
    // The cut-off instant is worked out once and kept in the plan, so the ids and the stated date
    // agree.
    LibraryCutoffPlan plan{.cutoff = cutoff, .anchoredAt = cutoffDate(cutoff, now, calendar)};
    plan.ids = idsOlderThan(plan.anchoredAt, snapshot);
    const std::set<Uuid> chosen(plan.ids.begin(), plan.ids.end());
    for (const auto& row : snapshot.rows) {
        if (chosen.contains(row.id)) {
            plan.bytes += row.onDiskBytes;
        }
    }
    return plan;
}

std::vector<std::filesystem::path> RecordingLibrary::exportRecording(const Uuid& id,
                                                                     const std::filesystem::path& folder,
                                                                     const ZoneCalendar& calendar) {
    return RecordingExport(*store_, calendar).run(id, folder);
}

}  // namespace ruzovired
