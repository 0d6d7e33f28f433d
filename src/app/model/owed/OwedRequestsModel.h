#pragma once

#include <future>
#include <memory>
#include <stop_token>
#include <string>

#include "auth/PairingIdentity.h"

namespace ruzovired {

class AdhocMeetingClient;
class AuthorizationClient;
class ElectionLoop;
class RevocationSyncLoop;
class TranscriptDeliveryLoop;
class UploadOutcomeSweep;

// What the owed requests read of the central model: the server clients and the identity of the
// current build, the stop that was asked of a meeting's recording, and the loops the pass after a
// poll drains and sweeps. Called on the main thread only; nothing throws.
class OwedRequestsModel {
  public:
    virtual ~OwedRequestsModel() = default;

    // Nothing while unpaired or when no client could be built.
    virtual std::shared_ptr<AdhocMeetingClient> adhocClient() const = 0;
    // Nothing: no revocation goes out with a retirement.
    virtual std::shared_ptr<AuthorizationClient> authorizationClient() const = 0;
    // The keyring's pairing; unknown before the first build.
    virtual PairingIdentity pairingIdentity() const = 0;
    // Whether the stop of the meeting's recording discarded it and owes its authorization's
    // revocation; answers true once.
    virtual bool takeDiscardRevocation(const std::string& externalId) = 0;

    // The current build's stop and the loops of the pass after a poll; the loops of a wired build
    // are never null, the sweep and the election may be.
    virtual std::stop_token pipelineStop() const = 0;
    virtual std::shared_future<void> reportReplay() const = 0;
    virtual std::shared_ptr<RevocationSyncLoop> revocationSyncLoop() const = 0;
    virtual std::shared_ptr<TranscriptDeliveryLoop> transcriptDeliveryLoop() const = 0;
    virtual std::shared_ptr<UploadOutcomeSweep> uploadOutcomeSweep() const = 0;
    virtual std::shared_ptr<ElectionLoop> electionLoop() const = 0;
};

}  // namespace ruzovired
