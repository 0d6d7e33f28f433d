#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "support/SystemLog.h"
#include "support/Uuid.h"
#include "upload/PollSnapshot.h"
#include "upload/UploadState.h"

namespace ruzovired {

class NotesReadyAnnouncing;
class OrvikAPIClient;
class RecordingStore;
struct RecordingItem;

// One pass that brings the server's account of delivered uploads home: for the recordings it can
// concern (delivered and still without a transcript, or recent and still waiting for their notes) it
// asks the server once, re-arms every upload the answer wants pushed again, gives an upload up once the
// server has abandoned it more often than the heal budget allows, and hands the ready notes to the
// announcer. With nothing to concern it asks nothing.
//
// A plain value: run() blocks its caller (the start-up or post-poll worker) for the poll, the store
// and the announcer, keeps nothing between runs and never throws. Only a state the store accepted is
// counted; a failed write is logged and leaves the recording as it was for the next run.
class UploadOutcomeSweep {
  public:
    using Instant = std::chrono::system_clock::time_point;
    using PollSnapshot = ruzovired::PollSnapshot;
    // The server's answer; throws the API client's or the decoding's error.
    using Poll = std::function<PollSnapshot()>;
    using Clock = std::function<Instant()>;

    // How many times an upload the server abandoned is pushed again; the next abandonment gives up.
    static constexpr std::int64_t maxHeals = 3;
    // How long after it finished a delivered recording keeps the sweep polling for its notes.
    static constexpr std::chrono::seconds notesWindow{172'800};

    // One of three shapes: idle (nothing to ask, no poll), pollFailed, or the counts of a poll.
    struct Outcome {
        // Recordings whose upload state was re-armed.
        std::int64_t rearmed = 0;
        // Recordings given up because the heal budget was spent.
        std::int64_t exhausted = 0;
        bool idle = false;
        bool pollFailed = false;

        bool operator==(const Outcome&) const = default;
    };

    // Without `now` the system clock; without an announcer no notes are announced.
    UploadOutcomeSweep(std::shared_ptr<RecordingStore> store, Poll poll, Clock now = {},
                       std::shared_ptr<NotesReadyAnnouncing> notesAnnouncer = nullptr);

    // The application's poll: GET of the recordings poll through the client (its transient retries
    // apply), the body decoded. The client must be there.
    static Poll recordingsPoll(std::shared_ptr<OrvikAPIClient> client);

    Outcome run() const;

  private:
    // The answer's entries by upload id, the first of each id winning.
    struct Index {
        std::map<Uuid, PollSnapshot::Abandoned> abandoned;
        std::map<Uuid, PollSnapshot::Reupload> reuploads;
    };
    // What the answer asks of one recording's channels.
    struct ChannelReset {
        bool any = false;
        bool abandoned = false;
        std::optional<Instant> serverNotBefore;
    };

    static bool notesDue(const std::vector<RecordingItem>& items, Instant sweepInstant);
    static Index indexed(const PollSnapshot& snapshot);
    static ChannelReset resetChannels(UploadState& state, const Index& index);
    void visit(const Uuid& id, const Index& index, Outcome& outcome) const;
    // The heal step of an abandoned upload; true when the budget is spent.
    bool heal(UploadState& state, const ChannelReset& reset) const;
    bool written(const UploadState& state, const Uuid& id) const;

    std::shared_ptr<RecordingStore> store_;
    Poll poll_;
    Clock now_;
    std::shared_ptr<NotesReadyAnnouncing> notesAnnouncer_;
    SystemLog log_{"upload.outcome"};
};

}  // namespace ruzovired
