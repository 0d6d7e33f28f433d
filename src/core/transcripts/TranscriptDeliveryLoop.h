#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "support/SystemLog.h"
#include "support/Uuid.h"
#include "transcripts/FeedDrainGate.h"
#include "transcripts/FeedDrainOutcome.h"

namespace ruzovired {

class OrvikAPIClient;
class RecordingStore;
struct RecordingItem;

// Drains the server's feed of delivered transcripts: each transcript is sealed into the newest
// finalized recording of its meeting and only then acknowledged; a delivery without text is
// acknowledged at once; one without a local recording stays pending for a grace period and is then
// acknowledged only once its absence from the recordings folder in use is proven.
//
// drain() blocks its calling thread for the requests it makes; one drain runs at a time, and a
// second caller meanwhile gets alreadyDraining. The stop token ends a drain at its next check and
// aborts a request in flight. Nothing is held locked across a request or a store call. When each
// unmatched delivery was first seen is kept in memory only, touched by the running drain alone.
class TranscriptDeliveryLoop {
  public:
    using Instant = std::chrono::system_clock::time_point;
    using Clock = std::function<Instant()>;
    // The recordings folder in use, or nothing when it cannot be named.
    using AudioRootNow = std::function<std::optional<std::filesystem::path>()>;
    using FolderMoveInProgress = std::function<bool()>;

    static constexpr int maxPagesPerDrain = 20;
    static constexpr double defaultUnmatchedGrace = 900;

    // The tally of a drain that ran to its end, over all its pages.
    struct Drained {
        int stored = 0;   // transcripts sealed and acknowledged
        int skipped = 0;  // deliveries left pending: unmatched, refused by the store, or not acknowledged
        friend bool operator==(const Drained&, const Drained&) = default;
    };
    using DrainOutcome = FeedDrainOutcome<Drained>;

    // One pending delivery as the feed carries it.
    struct WireDelivery {
        std::string deliveryId;
        std::string callId;
        std::optional<std::string> meetingId;
        // Kept as the server wrote it; never read as an instant.
        std::string createdAt;
        std::optional<std::string> transcriptText;
        friend bool operator==(const WireDelivery&, const WireDelivery&) = default;
    };

    // The body of one feed answer.
    struct WireDeliveriesPage {
        std::vector<WireDelivery> deliveries;

        // strictjson::DecodingError when a required key is missing or any value has the wrong type.
        static WireDeliveriesPage decode(std::string_view body);
        friend bool operator==(const WireDeliveriesPage&, const WireDeliveriesPage&) = default;
    };

    // The body of an acknowledgement's answer; read only for the log.
    struct WireAck {
        std::string status;

        static WireAck decode(std::string_view body);
    };

    // Without `now` the system clock; without `audioRootNow` absence counts as provable whenever the
    // other conditions hold; without `folderMoveInProgress` no move is ever in progress.
    TranscriptDeliveryLoop(std::shared_ptr<RecordingStore> store, std::shared_ptr<OrvikAPIClient> client,
                           double unmatchedGrace = defaultUnmatchedGrace, Clock now = {},
                           AudioRootNow audioRootNow = {}, FolderMoveInProgress folderMoveInProgress = {});
    TranscriptDeliveryLoop(const TranscriptDeliveryLoop&) = delete;
    TranscriptDeliveryLoop& operator=(const TranscriptDeliveryLoop&) = delete;

    // Later drains return shutDown; a running one stops at its next check.
    void shutDown();
    // Reads at most maxPagesPerDrain pages. Never throws.
    DrainOutcome drain(std::stop_token stop = {});

  private:
    enum class ItemOutcome { stored, ackedGone, noLocalRecording, ackedUnmatched, storeFailed, ackFailed };
    // Why the absence of a recording cannot be proven for a page; none when it can.
    enum class AbsenceDoubt { none, folderUnavailable, unreadableRecordings, unboundRecording, folderMove };
    using MatchTable = std::map<std::string, Uuid>;

    // The reason named in the log line of a delivery left pending for it.
    static std::string_view doubtText(AbsenceDoubt doubt);

    DrainOutcome drainPages(std::stop_token stop);
    bool isTheFoldersStore() const;
    AbsenceDoubt absenceDoubt(const std::vector<Uuid>& corruptItemIds,
                              const std::vector<RecordingItem>& items) const;
    ItemOutcome process(const WireDelivery& delivery, const MatchTable& matching, AbsenceDoubt doubt,
                        const std::stop_token& stop);
    ItemOutcome storeAndAck(const WireDelivery& delivery, const Uuid& recording, const std::stop_token& stop);
    ItemOutcome settleUnmatched(const WireDelivery& delivery, AbsenceDoubt doubt,
                                const std::stop_token& stop);
    // Nothing when the server took the acknowledgement, else why it failed.
    std::optional<std::string> ack(const std::string& deliveryId, const std::stop_token& stop);

    std::shared_ptr<RecordingStore> store_;
    std::shared_ptr<OrvikAPIClient> client_;
    double unmatchedGrace_;
    Clock now_;
    AudioRootNow audioRootNow_;
    FolderMoveInProgress folderMoveInProgress_;
    std::map<std::string, Instant> firstSeenUnmatched_;
    FeedDrainGate gate_;
    SystemLog log_{"transcript-delivery"};
};

}  // namespace ruzovired
