#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "consent/AuthorizationStore.h"
#include "consent/RecordingAuthorization.h"
#include "support/SystemLog.h"

namespace ruzovired {

class AuthorizationClient;
class RecordingStore;
class Uuid;
struct RecordingItem;
struct UploadState;

// One pass over the finished recordings still on their way to the server that settles the uploads
// parked on authorization: one whose meeting has a usable authorization minted by this computer goes
// back to pending; one minted elsewhere is re-minted for this computer first (at most one request per
// meeting and pass); one whose meeting has none, or whose re-mint the server refuses for good, is
// given up. While the ledger cannot be read, "none" is not known: those uploads stay parked.
//
// A plain value: run() blocks its caller (the start-up worker) for the store, the ledger and the
// re-mints, keeps nothing between runs and never throws. Store write failures are ignored: the
// recording keeps its old state and is seen again at the next start.
class UploadRepairSweep {
  public:
    // Mints the meeting's authorization again for this computer, in place of the one given; throws
    // AuthorizationError for the server's and the client's failures, anything else for its own.
    using Mint = std::function<RecordingAuthorization(const std::string& meetingExternalId,
                                                      const RecordingAuthorization& current)>;

    struct Outcome {
        // Parked uploads sent back to pending.
        std::int64_t rearmed = 0;
        // Recordings not parked whose meeting's authorization was re-minted in this pass.
        std::int64_t refreshed = 0;
        // Parked uploads given up because the server refused the re-mint.
        std::int64_t refused = 0;
        // Parked uploads given up because the meeting has no usable authorization.
        std::int64_t stranded = 0;
        // Parked uploads left as they were: no meeting to look up, an unreadable ledger, or a re-mint
        // that failed in a way that may pass later.
        std::int64_t left = 0;

        bool operator==(const Outcome&) const = default;
    };

    UploadRepairSweep(std::shared_ptr<RecordingStore> store, AuthorizationStore authorizations, Mint mint,
                      std::optional<std::string> currentDeviceId);

    // The application's mint: re-asserts through the client, which stores the new authorization in
    // its ledger. Without a client (not paired) every call throws APIError repairRequired.
    static Mint reasserting(std::shared_ptr<const AuthorizationClient> client);

    Outcome run() const;

  private:
    struct Pass;

    void visit(const RecordingItem& item, Pass& pass) const;
    void visitWithoutAuthorization(const RecordingItem& item, const std::string& meetingExternalId,
                                   Pass& pass) const;
    // A meeting whose authorization was minted elsewhere: re-minted once per pass, then remembered.
    void visitMintedElsewhere(const RecordingItem& item, const std::string& meetingExternalId,
                              const RecordingAuthorization& authorization, Pass& pass) const;
    bool remint(const RecordingItem& item, const std::string& meetingExternalId,
                const RecordingAuthorization& authorization, Pass& pass) const;
    void applyRemembered(const RecordingItem& item, bool minted, Pass& pass) const;
    void rearm(const RecordingItem& item) const;
    void giveUp(const RecordingItem& item, std::string reason) const;
    // A failed write is ignored: the count is taken all the same.
    void write(const UploadState& state, const Uuid& itemId) const;

    std::shared_ptr<RecordingStore> store_;
    AuthorizationStore authorizations_;
    Mint mint_;
    std::optional<std::string> currentDeviceId_;
    SystemLog log_{"upload.repair"};
};

}  // namespace ruzovired
