#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ruzovired {

class AuthorizationStore;
class RecordingStore;
class Uuid;
struct RecordingAuthorization;

// What a retry of an upload needs from the services of the current build: the store, the
// authorization ledger and the re-mint (each nothing while signed out or before the first build),
// whether the election runs, and the election of one recording. Called on the main thread only;
// nothing throws.
class UploadRetryServices {
  public:
    // Mints again in place of the given authorization; blocks on the server; throws what the
    // authorization client throws, or APIError::repairRequired without a client. Callable from any
    // thread.
    using RemintAuthorization = std::function<RecordingAuthorization(
        const std::string& meetingExternalId, const std::string& originalAuthorizationId)>;

    virtual ~UploadRetryServices() = default;
    virtual std::shared_ptr<RecordingStore> recordingStore() const = 0;
    virtual std::shared_ptr<AuthorizationStore> authorizations() const = 0;
    virtual bool electionRuns() const = 0;
    virtual RemintAuthorization remintAuthorization() const = 0;
    // Elects the recording again on a worker, as tracked follow-up work of the build.
    virtual void startElection(const Uuid& itemId) = 0;
};

}  // namespace ruzovired
