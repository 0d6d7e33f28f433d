#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "consent/AuthorizationStore.h"
#include "support/SystemLog.h"
#include "transcripts/FeedDrainGate.h"
#include "transcripts/FeedDrainOutcome.h"

namespace ruzovired {

class OrvikAPIClient;
class RecordingStore;

// Applies the server's feed of consent revocations, one page per drain from the cursor kept in the
// authorization ledger: each revocation becomes the meeting's tombstone, the cursor moves on once
// every tombstone of the page is written, a ledger that lost its history is marked complete again at
// the feed's end, and the stored transcript of every recording whose meeting is tombstoned is
// deleted, each deletion handed to `onNotice`. Audio is never touched.
//
// drain() blocks its calling thread for the one request it makes; one drain runs at a time, and a
// second caller meanwhile gets alreadyDraining. The stop token ends a drain at its next check and
// aborts the request in flight. Nothing is held locked across the request, a ledger or a store call.
// `onNotice` runs on the draining thread and must not block.
class RevocationSyncLoop {
  public:
    using Instant = std::chrono::system_clock::time_point;
    using Clock = std::function<Instant()>;

    // One deleted transcript to tell the user about.
    struct Notice {
        std::string meetingExternalId;
        std::optional<std::string> meetingTitle;

        // "orvik.revocation." and the meeting's external id: notices of one meeting share it.
        std::string notificationIdentifier() const;
        friend bool operator==(const Notice&, const Notice&) = default;
    };
    using OnNotice = std::function<void(const Notice&)>;

    // The tally of a drain that ran to its end.
    struct Drained {
        int marked = 0;  // tombstones written
        int purged = 0;  // transcripts deleted
        friend bool operator==(const Drained&, const Drained&) = default;
    };
    using DrainOutcome = FeedDrainOutcome<Drained>;

    struct WireRevocation {
        std::string meetingExternalId;
        // ISO-8601 as the server wrote it.
        std::string revokedAt;
        friend bool operator==(const WireRevocation&, const WireRevocation&) = default;
    };

    // The body of one feed answer; no nextCursor means the end of the feed.
    struct WireRevocationsPage {
        std::vector<WireRevocation> revocations;
        std::optional<std::string> nextCursor;

        // strictjson::DecodingError when a required key is missing or any value has the wrong type.
        static WireRevocationsPage decode(std::string_view body);
        friend bool operator==(const WireRevocationsPage&, const WireRevocationsPage&) = default;
    };

    // Without `now` the system clock.
    RevocationSyncLoop(std::shared_ptr<RecordingStore> store, std::shared_ptr<OrvikAPIClient> client,
                       AuthorizationStore authorizations, OnNotice onNotice, Clock now = {});
    RevocationSyncLoop(const RevocationSyncLoop&) = delete;
    RevocationSyncLoop& operator=(const RevocationSyncLoop&) = delete;

    // Later drains return shutDown; a running one stops at its next check.
    void shutDown();
    // Reads one page. Never throws.
    DrainOutcome drain(std::stop_token stop = {});

  private:
    // What applying one page leaves for the rest of the drain.
    struct PageWork {
        Instant drainStartedAt;
        int marked = 0;
        bool writeFailed = false;
        // The latest instant this page gave each meeting.
        std::map<std::string, Instant> latest{};
    };

    DrainOutcome drainOnce(const std::stop_token& stop);
    void applyTombstones(const WireRevocationsPage& page, PageWork& work, const std::stop_token& stop);
    void applyParsed(const std::string& meetingExternalId, Instant revokedAt, PageWork& work);
    // An instant that does not parse stands for "now": revoking too early is the safe side.
    void applyUnparseable(const std::string& meetingExternalId, PageWork& work);
    void writeTombstone(const std::string& meetingExternalId, Instant revokedAt, PageWork& work);
    void advance(const WireRevocationsPage& page, std::optional<std::int64_t> historyToken,
                 const std::stop_token& stop);
    int purgeTranscripts(const std::map<std::string, Instant>& latest, const std::stop_token& stop);
    bool shouldPurge(const std::string& meetingExternalId,
                     const std::map<std::string, Instant>& latest) const;

    std::shared_ptr<RecordingStore> store_;
    std::shared_ptr<OrvikAPIClient> client_;
    AuthorizationStore authorizations_;
    OnNotice onNotice_;
    Clock now_;
    FeedDrainGate gate_;
    SystemLog log_{"revocation-sync"};
};

}  // namespace ruzovired
