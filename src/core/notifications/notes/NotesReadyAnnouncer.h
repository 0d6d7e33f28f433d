#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "notifications/NotesReadyAnnouncing.h"
#include "notifications/notes/NotesReadyNotification.h"
#include "notifications/notes/NotesReadyPlacedSet.h"
#include "notifications/notes/NotesReadyPlacement.h"

namespace ruzovired {

class RecordingStore;
struct RecordingItem;

// Tells the user once per meeting that its notes are ready and stamps the meeting's finalized,
// uploaded recordings so that the notes are never announced again, also after a restart. A note
// without content stamps silently. The application hands in how to place and withdraw a notice and
// whether announcing may go on (its gate); a gate that closes while a notice is being placed takes
// that notice back and stamps nothing of its meeting. A notice that failed to show stamps nothing,
// so the next poll announces the meeting again.
//
// Any thread may call `announce`, which blocks on the store and on the closures; the closures must
// be callable from any thread. Failed stamps are logged and passed over; nothing throws.
class NotesReadyAnnouncer final : public NotesReadyAnnouncing {
  public:
    using Place = std::function<NotesReadyPlacement(const NotesReadyNotification&)>;
    using IsLive = std::function<bool()>;
    using Withdraw = std::function<void(const std::string& identifier)>;

    NotesReadyAnnouncer(std::shared_ptr<RecordingStore> store, Place place, IsLive isLive, Withdraw withdraw);

    int announce(const std::vector<PollSnapshot::NotesReady>& notes,
                 std::chrono::system_clock::time_point now) override;

    // The notice of a note, written from the meeting's newest matching recording.
    static NotesReadyNotification notification(const PollSnapshot::NotesReady& note,
                                               const RecordingItem& item);

  private:
    // What handling one note leaves for the rest of the call.
    enum class NoteResult { counted, notCounted, stop };

    NoteResult announceOne(const PollSnapshot::NotesReady& note, const std::vector<RecordingItem>& items,
                           std::chrono::system_clock::time_point now);
    void stamp(const std::vector<const RecordingItem*>& matching, const PollSnapshot::NotesReady& note,
               std::chrono::system_clock::time_point now);

    std::shared_ptr<RecordingStore> store_;
    Place place_;
    IsLive isLive_;
    Withdraw withdraw_;
    std::shared_ptr<NotesReadyPlacedSet> placedSet_ = std::make_shared<NotesReadyPlacedSet>();
};

}  // namespace ruzovired
