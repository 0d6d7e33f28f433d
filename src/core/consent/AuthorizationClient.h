#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "consent/AuthorizationStore.h"
#include "consent/RecordingAuthorization.h"
#include "consent/Revocation.h"
#include "consent/RevocationReason.h"

namespace ruzovired {

class OrvikAPIClient;
class Uuid;
struct HTTPResponse;
struct RuzoviredRequest;

// Speaks to the server's recording-authorization endpoints through the API client and keeps the
// ledger in step. Every failure of the API client comes out as AuthorizationError; a failure that is
// not the client's own (cancellation) passes through unchanged. Holds no state of its own: the
// operations may run concurrently.
class AuthorizationClient {
  public:
    using Instant = std::chrono::system_clock::time_point;

    AuthorizationClient(std::shared_ptr<OrvikAPIClient> api, std::optional<AuthorizationStore> store,
                        std::optional<std::string> deviceId);

    // Mints the authorization a recording needs before capture starts. A pressed mint is tried once.
    // Throws AuthorizationError; when the ledger write fails, that write's error (FileError).
    RecordingAuthorization mint(const std::string& meetingExternalId, int disclosureTextVersion, bool pressed,
                                std::stop_token stop = {}) const;
    // Mints again in place of a superseded authorization. Throws like mint.
    RecordingAuthorization reassert(const std::string& meetingExternalId,
                                    const std::string& originalAuthorizationId,
                                    std::optional<int> knownDisclosureVersion,
                                    std::stop_token stop = {}) const;
    // Throws AuthorizationError; when the ledger's tombstone cannot be written, that write's error.
    Revocation revoke(const std::string& meetingExternalId, RevocationReason reason,
                      std::stop_token stop = {}) const;
    // Reports a discarded recording. Throws AuthorizationError.
    void markDiscarded(const Uuid& discardId, const std::string& meetingExternalId, Instant discardedAt,
                       std::stop_token stop = {}) const;

    const std::optional<AuthorizationStore>& store() const { return store_; }
    const std::optional<std::string>& deviceId() const { return deviceId_; }

  private:
    HTTPResponse perform(const RuzoviredRequest& request, std::stop_token stop) const;
    // Completes a freshly minted record and stores it.
    RecordingAuthorization adopt(RecordingAuthorization authorization, const std::string& meetingExternalId,
                                 std::optional<int> disclosureTextVersion) const;

    std::shared_ptr<OrvikAPIClient> api_;
    std::optional<AuthorizationStore> store_;
    std::optional<std::string> deviceId_;
};

}  // namespace ruzovired
