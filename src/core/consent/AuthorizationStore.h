#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "consent/AuthorizationLedger.h"
#include "consent/RecordingAuthorization.h"

namespace ruzovired {

// The ledger of recording authorizations ("authorizations.json"), keyed by meeting external id:
// the records, the revocation tombstones (an authorization asserted at or before its meeting's
// tombstone is superseded) and the position reached in the server's revocation feed.
//
// Every operation reads the file afresh and holds one process-wide lock from the read to the end of
// its write, so read-modify-write sequences never interleave. A file that is present but cannot be
// read or decoded is a tear: it reads as an empty ledger, is moved aside, and the revocation history
// counts as incomplete until the revocation feed has been read to its end again.
class AuthorizationStore final : public AuthorizationLedger {
  public:
    using Instant = std::chrono::system_clock::time_point;

    enum class ServingRefusal { tombstoned, ledgerUnreadable };

    explicit AuthorizationStore(std::filesystem::path fileURL);

    // The application data folder (created when missing), the bundle identifier, then
    // "authorizations.json". Throws std::filesystem::filesystem_error when the folder cannot be
    // created, std::runtime_error when there is no home.
    static std::filesystem::path defaultFileURL();

    const std::filesystem::path& fileURL() const { return fileURL_; }
    // "authorizations.json.unreadable" beside the ledger.
    std::filesystem::path quarantineURL() const;
    // "authorizations.json.incomplete" beside the ledger.
    std::filesystem::path incompleteMarkerURL() const;
    // ".authorizations.json.tmp" beside the ledger.
    std::filesystem::path temporaryURL() const;

    // The stored record when it is not superseded and no tombstone covers it (expiry not consulted).
    std::optional<RecordingAuthorization> usableAuthorization(const std::string& meetingExternalId) const;
    std::optional<RecordingAuthorization> record(const std::string& meetingExternalId) const;
    // The stored record when its flag is set or the meeting's tombstone covers it.
    std::optional<RecordingAuthorization> supersededRecord(const std::string& meetingExternalId) const;
    // Stores the record, its `superseded` flag decided here. Throws the write's error (FileError),
    // also when an unreadable ledger could not be moved aside.
    void save(RecordingAuthorization authorization, const std::string& meetingExternalId) const;
    // Moves the meeting's tombstone to `revokedAt` unless it already is later. Throws like save.
    void markSuperseded(const std::string& meetingExternalId, Instant revokedAt) const;
    std::optional<Instant> revocationInstant(const std::string& meetingExternalId) const;
    std::optional<std::string> feedCursor() const;
    // Throws like save.
    void advanceFeedCursor(const std::string& cursor) const;
    bool wouldTombstone(const std::string& meetingExternalId, Instant revokedAt) const;
    bool isTombstoned(const std::string& meetingExternalId) const;
    std::optional<ServingRefusal> servingRefusal(const std::string& meetingExternalId) const;
    // The current tear generation while the history is incomplete; nothing when it is complete.
    std::optional<std::int64_t> revocationHistoryIncompleteToken() const;
    // Ends the incomplete state unless another tear happened since the token was taken.
    void noteRevocationHistoryComplete(std::int64_t ifUnchangedFrom) const;
    // Sign-out: drops every record and the cursor, keeps the tombstones and the incomplete state.
    // Never throws.
    void deleteAll() const noexcept;

    bool hasUsableAuthorization(const std::string& meetingExternalId) const override;

  private:
    std::filesystem::path fileURL_;
};

}  // namespace ruzovired
