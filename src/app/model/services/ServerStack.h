#pragma once

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "model/ModelDependencies.h"
#include "model/NotesReadyPlacing.h"
#include "model/uploads/UploadRetryServices.h"
#include "support/Uuid.h"

namespace ruzovired {

class AdhocMeetingClient;
class AudioTransferring;
class AuthorizationClient;
class AuthorizationStore;
class CalendarSelecting;
class CentralModelFlows;
class ConsentStore;
class CredentialStore;
class ElectionLoop;
class EventLogRelay;
class Executor;
class ItemActing;
class MeetingHiding;
class NotesReadyAnnouncer;
class NotesReadyGate;
class OrvikAPIClient;
class RecordingStore;
class RevocationSyncLoop;
class RuzoviredDealsClient;
class ServerStackModel;
class TranscriptDeliveryLoop;
class UploadOutcomeSweep;
class UserDefaults;

// What a paired computer runs against the server: the recording, consent and authorization stores,
// the API client and every client built over it, the election, revocation, transcript and
// upload-outcome loops, the start-up replays and the polling. Built once paired (and again when the
// folder or the pairing changes), torn down in order at sign-out. Lives on the main thread, owned
// through a shared pointer by the central model; its loops run on the background executor and reach
// the model only through `ServerStackModel`. A build that fails leaves no server client and is
// logged; the accessors answer nothing while unpaired. Throws std::invalid_argument without the
// background executor, the model's operations, the keyring store or the event log.
class ServerStack final {
  public:
    using RemintAuthorization = UploadRetryServices::RemintAuthorization;
    using WithdrawNotification = std::function<void(const std::string& identifier)>;
    struct Dependencies {
        std::shared_ptr<Executor> background;
        // Refreshes the recorded meetings and drains the owed ad-hoc requests.
        std::shared_ptr<CentralModelFlows> flows;
        std::shared_ptr<CredentialStore> store;
        std::shared_ptr<EventLogRelay> eventLog;
        // Nothing: every build fails and leaves the stack without clients.
        ModelDependencies::MakeAPIClient makeAPIClient;
        // Nothing: no recording session is built.
        ModelDependencies::MakeRecordingSession makeRecordingSession;
        std::shared_ptr<AudioTransferring> audioTransfer;
        RealtimeWakeSignal::Connect realtimeConnect;
        // Takes over the uploads the upload agent still holds; blocks. Nothing: none to adopt.
        std::function<void()> adoptBackgroundTransfers;
        // Nothing: every notes-ready notice is wanted.
        std::shared_ptr<UserDefaults> defaults;
        // Where notes-ready notices go until the notices start.
        PlaceNotesReady placeNotesReady;
        WithdrawNotification withdrawNotification;
        // Nothing: no transfer is ever in flight.
        std::function<bool()> uploadsInFlight;
    };

    // The model must outlive the stack.
    ServerStack(Dependencies dependencies, ServerStackModel& model);

    // Opens the stores, builds the server stack over them and, unless a recording runs, a new
    // recording session. A store that cannot be opened leaves everything as it was.
    void startConsentAndCapture(const AppEnvironment& env);
    // Stops the polling and the start-up replays, shuts the loops down on a worker, closes the
    // notes-ready gate and cancels the tracked tasks. The clients stay until `clearServerClients`.
    void stopCapturePipeline();
    void clearServerClients();
    // Sign-out: the consent answers and authorizations deleted with their stores.
    void forgetConsentStore();
    void forgetAuthorizations();
    // No notes-ready notice is placed until the next build.
    void closeNotesReadyGate();
    // Where notes-ready notices are placed and withdrawn from now on; any thread may be announcing.
    void routeNotesReady(PlaceNotesReady place, WithdrawNotification withdraw);

    const std::shared_ptr<RecordingStore>& recordingStore() const { return recordingStore_; }
    const std::shared_ptr<ConsentStore>& consentStore() const { return consentStore_; }
    const std::shared_ptr<AuthorizationStore>& authorizations() const { return authorizations_; }
    const std::shared_ptr<NotesReadyGate>& notesReadyGate() const { return notesReadyGate_; }
    const std::shared_ptr<ElectionLoop>& electionLoop() const { return electionLoop_; }
    const std::shared_ptr<RevocationSyncLoop>& revocationSyncLoop() const { return revocationSyncLoop_; }
    const std::shared_ptr<TranscriptDeliveryLoop>& transcriptDeliveryLoop() const;
    const std::shared_ptr<UploadOutcomeSweep>& uploadOutcomeSweep() const { return uploadOutcomeSweep_; }

    // The server clients of the current build; nothing while unpaired or when no client could be built.
    const std::shared_ptr<OrvikAPIClient>& apiClient() const { return apiClient_; }
    const std::shared_ptr<AuthorizationClient>& authorizationClient() const { return authorizationClient_; }
    const std::shared_ptr<AdhocMeetingClient>& adhocClient() const { return adhocClient_; }
    // Builds the owed-request drain for a client and sends what an earlier run owed; without one
    // the drain goes and call detection learns the computer is not paired.
    void setAdhocClient(std::shared_ptr<AdhocMeetingClient> client);
    const std::shared_ptr<RuzoviredDealsClient>& dealsClient() const { return dealsClient_; }
    const std::shared_ptr<ItemActing>& itemActionClient() const { return itemActionClient_; }
    const std::shared_ptr<CalendarSelecting>& calendarSelectionsClient() const;
    const std::shared_ptr<MeetingHiding>& meetingHideClient() const { return meetingHideClient_; }
    // Nothing before the first build. Callable from any thread.
    const RemintAuthorization& remintAuthorization() const { return remintAuthorization_; }

    // Stops the start-up replays of the current build.
    std::stop_token pipelineStop() const { return pipelineStop_.get_token(); }
    // Ready once the launch replay of unreported recordings has ended.
    const std::shared_future<void>& reportReplay() const { return reportReplay_; }
    // Whether a transfer is in flight on the upload transports.
    bool uploadsInFlight() const;
    // Runs one pass of the outcome sweep in the background; nothing without a sweep.
    void redriveUploadsAhead();
    // Resolves the recording's election as a tracked task.
    void startElectionTask(const Uuid& itemId);

  private:
    // Where the notes-ready announcer places and withdraws its notices. The announcer reads it on
    // the sweep's worker, hence the mutex.
    struct NotesReadyRoute {
        std::mutex mutex;
        PlaceNotesReady place;
        WithdrawNotification withdraw;
    };

    void buildServerStack(const AppEnvironment& env, const std::filesystem::path& root,
                          const std::shared_ptr<RecordingStore>& store);
    void buildServerClients(const std::optional<std::string>& deviceId);
    // Announces the notes the outcome sweep brings, through the notices' route while the gate is open.
    std::shared_ptr<NotesReadyAnnouncer> notesReadyAnnouncer(const std::shared_ptr<RecordingStore>& store);
    void buildUploadServices(const std::shared_ptr<RecordingStore>& store,
                             const std::optional<std::string>& deviceId);
    void startStartupReplays(const std::shared_ptr<RecordingStore>& store,
                             const std::optional<std::string>& deviceId);

    Dependencies deps_;
    ServerStackModel& model_;
    std::shared_ptr<NotesReadyRoute> notesReadyRoute_ = std::make_shared<NotesReadyRoute>();
    std::shared_ptr<RecordingStore> recordingStore_;
    std::shared_ptr<ConsentStore> consentStore_;
    std::shared_ptr<AuthorizationStore> authorizations_;
    std::shared_ptr<NotesReadyGate> notesReadyGate_;
    std::shared_ptr<OrvikAPIClient> apiClient_;
    std::shared_ptr<AuthorizationClient> authorizationClient_;
    std::shared_ptr<ElectionLoop> electionLoop_;
    std::shared_ptr<RevocationSyncLoop> revocationSyncLoop_;
    std::shared_ptr<TranscriptDeliveryLoop> transcriptDeliveryLoop_;
    std::shared_ptr<UploadOutcomeSweep> uploadOutcomeSweep_;
    RemintAuthorization remintAuthorization_;
    std::shared_ptr<AdhocMeetingClient> adhocClient_;
    std::shared_ptr<RuzoviredDealsClient> dealsClient_;
    std::shared_ptr<ItemActing> itemActionClient_;
    std::shared_ptr<CalendarSelecting> calendarSelectionsClient_;
    std::shared_ptr<MeetingHiding> meetingHideClient_;
    std::stop_source pipelineStop_;
    std::shared_future<void> reportReplay_;
};

}  // namespace ruzovired
