/*
 * Matches ready notes against one listing of the stored recordings, places a notice for each
 * meeting that still awaits one, and stamps its recordings in the store. `announce` walks the
 * notes and checks the gate before each; `announceOne` decides whether to place, skip or stop. The
 * stamps are the lasting memory, while `placedSet_` covers meetings whose notice was shown but
 * whose stamp failed.
 */
#include "notifications/notes/NotesReadyAnnouncer.h"

#include <set>

#include "notifications/notes/NotesReadyCopy.h"
#include "storage/RecordingStore.h"
#include "support/SystemLog.h"

namespace ruzovired {

namespace {

const SystemLog& notesReadyLog() {
    static const SystemLog log("notes.ready");
    return log;
}

bool awaitsNotesAnnouncement(const RecordingItem& item, const std::string& meetingId) {
    // The optionals are tested before they are read. A recording that already carries a stamp no
    // longer matches, which is what ends the announcing.
    return item.isFinalized && item.upload && item.upload->phase == UploadPhase::uploaded && item.meetingId &&
           *item.meetingId == meetingId && !item.notesAnnouncedAt;
}

}  // namespace

NotesReadyAnnouncer::NotesReadyAnnouncer(std::shared_ptr<RecordingStore> store, Place place, IsLive isLive,
                                         Withdraw withdraw)
    : store_(std::move(store)),
      place_(std::move(place)),
      isLive_(std::move(isLive)),
      withdraw_(std::move(withdraw)) {}

NotesReadyNotification NotesReadyAnnouncer::notification(const PollSnapshot::NotesReady& note,
                                                         const RecordingItem& item) {
    return {.meetingId = note.meetingId,
            .title = std::string(NotesReadyCopy::title),
            .body = NotesReadyCopy::body(item.meetingTitle, item.durationSeconds, note.hasSummary,
                                         note.decisions, note.followUps),
            .url = note.url};
}

int NotesReadyAnnouncer::announce(const std::vector<PollSnapshot::NotesReady>& notes,
                                  std::chrono::system_clock::time_point now) {
    if (notes.empty()) {
        return 0;
    }
    std::vector<RecordingItem> items;
    try {
        items = store_->list().items;
    } catch (const std::exception&) {
        // Nothing has been placed or stamped yet, so a later call can start over with the same
        // notes.
        return 0;
    }
    int count = 0;
    std::set<std::string> seen;
    for (const auto& note : notes) {
        // The listing is not refreshed between notes, so a second note for the same meeting would
        // still match recordings that the first one has just stamped.
        if (!seen.insert(note.meetingId).second) {
            continue;
        }
        if (!isLive_()) {
            return count;
        }
        const auto result = announceOne(note, items, now);
        if (result == NoteResult::stop) {
            // Notices placed for earlier meetings stay up and remain in the count.
            return count;
        }
        count += result == NoteResult::counted ? 1 : 0;
    }
    return count;
}

NotesReadyAnnouncer::NoteResult NotesReadyAnnouncer::announceOne(const PollSnapshot::NotesReady& note,
                                                                 const std::vector<RecordingItem>& items,
                                                                 std::chrono::system_clock::time_point now) {
    // Points into `items`, which `announce` owns and leaves unchanged until all notes are handled.
    std::vector<const RecordingItem*> matching;
    for (const auto& item : items) {
        if (awaitsNotesAnnouncement(item, note.meetingId)) {
            matching.push_back(&item);
        }
    }
    if (matching.empty()) {
        return NoteResult::notCounted;
    }
    auto result = NoteResult::notCounted;
    // If an earlier stamp failed, the recording still matches but the set holds its meeting: no
    // second notice appears, and only the stamp below is tried again.
    if (!note.isEmpty() && !placedSet_->contains(note.meetingId)) {
        const auto notice = notification(note, *matching.front());
        if (place_(notice) == NotesReadyPlacement::failed) {
            return NoteResult::notCounted;
        }
        // The gate is asked again because it may have closed while `place_` was working. Leaving
        // before the insert and the stamps keeps the meeting open for a later announcement.
        if (!isLive_()) {
            withdraw_(notice.identifier());
            return NoteResult::stop;
        }
        placedSet_->insert(note.meetingId);
        result = NoteResult::counted;
    }
    // Also reached without a new notice, for empty notes and for meetings already in the set;
    // these are stamped but not counted.
    stamp(matching, note, now);
    return result;
}

void NotesReadyAnnouncer::stamp(const std::vector<const RecordingItem*>& matching,
                                const PollSnapshot::NotesReady& note,
                                std::chrono::system_clock::time_point now) {
    for (const auto* item : matching) {
        // The try sits inside the loop so that one failed stamp does not keep the meeting's other
        // recordings from getting theirs.
        try {
            store_->markNotesAnnounced(item->id, now, note.followUps);
        } catch (const std::exception& error) {
            notesReadyLog().notice("notes ready: could not stamp " + item->id.string() + " \u2014 " +
                                   error.what());
        }
    }
}

}  // namespace ruzovired
