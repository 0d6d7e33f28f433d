/*
 * Builds and takes down what talks to the server for one pairing: the stores, the clients over one
 * API client, and the loops that upload, elect and sync. startConsentAndCapture opens the stores,
 * then buildServerStack makes the clients, the upload services, the startup replays and the
 * polling, in that order, as each step uses what the one before left in the members. Background
 * tasks capture shared copies of what they need, so teardown can clear the members while work is
 * still ending. stopCapturePipeline ends the running work, while clients and stores are dropped by
 * separate calls.
 */
#include "model/services/ServerStack.h"

#include "auth/APIError.h"
#include "auth/CredentialItem.h"
#include "auth/CredentialStore.h"
#include "auth/DeviceStatus.h"
#include "calendars/CalendarSelectionsClient.h"
#include "consent/AdhocMeetingClient.h"
#include "consent/AdhocOwedDrain.h"
#include "consent/AdhocOwedStore.h"
#include "consent/AuthorizationClient.h"
#include "consent/AuthorizationStore.h"
#include "consent/ConsentStore.h"
#include "consent/RevocationOwedStore.h"
#include "diagnostics/EventLogRelay.h"
#include "meetings/clients/ItemActionClient.h"
#include "meetings/clients/RuzoviredDealsClient.h"
#include "meetings/hidden/MeetingHideClient.h"
#include "model/CentralModelFlows.h"
#include "model/RequiredCollaborator.h"
#include "model/services/ServerStackModel.h"
#include "notifications/notes/NotesReadyAnnouncer.h"
#include "notifications/notes/NotesReadyGate.h"
#include "recordings/AvailabilityReporter.h"
#include "recordings/ElectionLoop.h"
#include "storage/RecordingStore.h"
#include "storage/RecordingsFolderMover.h"
#include "support/Executor.h"
#include "support/SystemLog.h"
#include "transcripts/RevocationSyncLoop.h"
#include "transcripts/TranscriptDeliveryLoop.h"
#include "upload/AudioUploader.h"
#include "upload/UploadOutcomeSweep.h"
#include "upload/UploadRepairSweep.h"

namespace ruzovired {

namespace {

const SystemLog& stackLog() {
    static const SystemLog log("pairing");
    return log;
}

// 900 seconds are 15 minutes.
constexpr double transcriptUnmatchedGraceSeconds = 900;

// The access token and workspace of this moment, or nothing while either is missing or unreadable.
RealtimeWakeSignal::CredentialsSource realtimeCredentials(std::shared_ptr<CredentialStore> store) {
    // The store is read anew at each call, so a token renewed after the wiring was made is picked
    // up. An empty value counts as missing, and a read that throws gives nothing instead of
    // reaching the signal's caller.
    return [store = std::move(store)]() -> std::optional<RealtimeWakeSignal::Credentials> {
        try {
            auto token = store->load(CredentialItem::accessToken);
            auto org = store->load(CredentialItem::orgId);
            if (!token || token->empty() || !org || org->empty())
                return std::nullopt;
            return RealtimeWakeSignal::Credentials{std::move(*token), std::move(*org)};
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
}

}  // namespace

// Required collaborators are checked up front, because later code uses them without testing. The
// notes-ready hooks go into a shared route object and not straight into the announcer, so
// routeNotesReady can replace them after announcers were built.
ServerStack::ServerStack(Dependencies dependencies, ServerStackModel& model)
    : deps_(std::move(dependencies)), model_(model) {
    requireCollaborator("ServerStack", deps_.background, "a background executor");
    requireCollaborator("ServerStack", deps_.flows, "the model's operations");
    requireCollaborator("ServerStack", deps_.store, "a credential store");
    requireCollaborator("ServerStack", deps_.eventLog, "an event log");
    notesReadyRoute_->place = deps_.placeNotesReady;
    notesReadyRoute_->withdraw = deps_.withdrawNotification;
}

// Opens the local stores first and stops there if one fails: without them neither the server stack
// nor a new recording session is made. A failure to build the server clients is handled inside
// buildServerStack, so the session below is still made and capture does not depend on them.
void ServerStack::startConsentAndCapture(const AppEnvironment& env) {
    std::filesystem::path root;
    std::shared_ptr<RecordingStore> store;
    try {
        root = model_.stateRoot();
        store = model_.openRecordingStore();
        // The member is set before the refresh, so the new store is already in place when the
        // recorded meetings are read again.
        recordingStore_ = store;
        deps_.flows->refreshRecordedMeetings();
        consentStore_ = std::make_shared<ConsentStore>(root / "consent.json");
        authorizations_ = std::make_shared<AuthorizationStore>(root / "authorizations.json");
    } catch (const std::exception& error) {
        stackLog().error("consent: capture unavailable — " + SystemLog::privateText(error.what()));
        return;
    }
    buildServerStack(env, root, store);
    // A rebuild during a recording must not replace the session that is writing it; that session
    // goes on with the collaborators it was made with.
    if (model_.recordingRuns()) {
        stackLog().notice("rebuild: a recording is running; its session is kept");
    } else if (deps_.makeRecordingSession) {
        model_.setRecordingSession(deps_.makeRecordingSession(store, authorizations_, deps_.eventLog));
    }
}

void ServerStack::buildServerStack(const AppEnvironment& env, const std::filesystem::path& root,
                                   const std::shared_ptr<RecordingStore>& store) {
    // Both API clients of a build, the shared one and the one for polling, use this same
    // refresher.
    const auto refresher = model_.makeRefresher(env);
    try {
        apiClient_ = deps_.makeAPIClient(env, deps_.store, refresher, 5);
        // A stop source that was asked to stop stays so for good; each build needs a fresh one, or
        // its replays would see the stop of the build before.
        pipelineStop_ = std::stop_source();
        const auto deviceId = loadQuietly(*deps_.store, CredentialItem::deviceId);
        buildServerClients(deviceId);
        // The gate must exist before the upload services are built, because the announcer captures
        // the pointer it finds and treats a null one as closed.
        notesReadyGate_ = std::make_shared<NotesReadyGate>();
        buildUploadServices(store, deviceId);
        auto pollClient = deps_.makeAPIClient(env, deps_.store, refresher, 0);
        std::optional<RealtimeWiring> wiring;
        // Without a socket URL the wiring stays empty and polling starts without the realtime
        // signal.
        if (const auto socket =
                RealtimeWakeSignal::socketURL(env.supabaseURL().string(), env.supabaseAnonKey())) {
            wiring = RealtimeWiring{*socket, realtimeCredentials(deps_.store), deps_.realtimeConnect};
        }
        // The replays come before polling so that reportReplay_ already belongs to this build when
        // the first poll ends.
        startStartupReplays(store, deviceId);
        model_.startPolling(std::move(pollClient), root, std::move(wiring));
    } catch (const std::exception& error) {
        // An exception part way may leave some clients set; clearing them all keeps callers from
        // seeing half a build, and also tells call detection that there is no pairing.
        clearServerClients();
        stackLog().notice("consent: no authorization client — " + SystemLog::privateText(error.what()));
    }
}

// Every client of a build works over the one API client; the re-mint uses the authorization
// client of the same build, so a later build never answers with an earlier build's device.
void ServerStack::buildServerClients(const std::optional<std::string>& deviceId) {
    authorizationClient_ = std::make_shared<AuthorizationClient>(apiClient_, *authorizations_, deviceId);
    remintAuthorization_ = [client = std::shared_ptr<const AuthorizationClient>(authorizationClient_)](
                               const std::string& meetingExternalId,
                               const std::string& originalAuthorizationId) {
        if (!client)
            throw APIError::repairRequired();
        return client->reassert(meetingExternalId, originalAuthorizationId, std::nullopt);
    };
    // Goes through the setter and not a plain assignment, because call detection and the owed
    // drain have to follow the client.
    setAdhocClient(std::make_shared<AdhocMeetingClient>(apiClient_));
    dealsClient_ = std::make_shared<RuzoviredDealsClient>(apiClient_);
    itemActionClient_ = std::make_shared<ItemActionClient>(apiClient_);
    calendarSelectionsClient_ = std::make_shared<CalendarSelectionsClient>(apiClient_);
    meetingHideClient_ = std::make_shared<MeetingHideClient>(apiClient_);
}

// Keeps three things in step: the client, the paired flag of call detection and the owed drain. A
// null client clears the drain. A state folder that cannot be resolved clears it too, but the
// client and the paired flag stay, since only the owed requests need the folder.
void ServerStack::setAdhocClient(std::shared_ptr<AdhocMeetingClient> client) {
    adhocClient_ = std::move(client);
    model_.setCallDetectionPaired(adhocClient_ != nullptr);
    if (!adhocClient_) {
        model_.setOwedDrain(nullptr);
        return;
    }
    std::filesystem::path root;
    try {
        root = model_.stateRoot();
    } catch (const std::exception&) {
        model_.setOwedDrain(nullptr);
        return;
    }
    model_.setOwedDrain(std::make_shared<AdhocOwedDrain>(AdhocOwedStore(root / "adhoc-owed.json"),
                                                         RevocationOwedStore(root / "revocation-owed.json")));
    // Kicked after the drain is installed, so requests owed from an earlier run are taken up by
    // the new drain and not by the one it replaced.
    deps_.flows->kickAdhocOwedDrain(AdhocOwedDrain::Scope::launch());
}

// The preference is read at each notice; the route and the gate as they are then.
std::shared_ptr<NotesReadyAnnouncer> ServerStack::notesReadyAnnouncer(
    const std::shared_ptr<RecordingStore>& store) {
    // The hook is copied under the lock and called after it is released. A slow hook then does not
    // hold up routeNotesReady, and a hook that itself changes the route does not deadlock. The
    // closure shares the route, so it does not need the stack to be alive.
    auto place = [defaults = deps_.defaults, route = notesReadyRoute_](const NotesReadyNotification& notice) {
        PlaceNotesReady placer;
        {
            const std::lock_guard guard(route->mutex);
            placer = route->place;
        }
        return placeNotesReadyIfWanted(defaults.get(), placer, notice);
    };
    // Follows the same pattern as placing: copy under the lock, call outside it. A missing hook
    // makes the withdrawal do nothing.
    auto withdraw = [route = notesReadyRoute_](const std::string& identifier) {
        WithdrawNotification withdrawing;
        {
            const std::lock_guard guard(route->mutex);
            withdrawing = route->withdraw;
        }
        if (withdrawing)
            withdrawing(identifier);
    };
    // The announcer shares the gate, so closing it in closeNotesReadyGate reaches a sweep still
    // running on a worker, even after the stack has dropped its own pointer.
    return std::make_shared<NotesReadyAnnouncer>(
        store, std::move(place), [gate = notesReadyGate_] { return gate && gate->isOpen(); },
        std::move(withdraw));
}

void ServerStack::buildUploadServices(const std::shared_ptr<RecordingStore>& store,
                                      const std::optional<std::string>& deviceId) {
    const AuthorizationStore& ledger = *authorizations_;
    // No member keeps the uploader; the two closures given to the election loop own it, so it
    // lives as long as they do.
    auto uploader = std::make_shared<AudioUploader>(store, apiClient_, ledger, deps_.audioTransfer,
                                                    AudioUploader::Clock{}, deps_.eventLog);
    electionLoop_ = std::make_shared<ElectionLoop>(
        store, AvailabilityReporter(apiClient_, deviceId),
        [uploader](const Uuid& itemId, std::stop_token stop) {
            return uploader->upload(itemId, std::move(stop));
        },
        [uploader](const Uuid& itemId) { uploader->cancelTransfers(itemId); }, ElectionLoop::Clock{}, nullptr,
        ledger);
    // The feed's thread only hands the notice over; placing it never holds the feed up.
    revocationSyncLoop_ =
        std::make_shared<RevocationSyncLoop>(store, apiClient_, ledger, model_.transcriptRevokedAnnouncer());
    // The folder is resolved at each call, so a folder changed in the Settings takes effect at once;
    // on a fallback nothing proves a delivery absent.
    auto audioRootNow = model_.audioRootNow();
    // A recording on its way between folders (the launch's reconcile, a folder changed in the
    // Settings) is absent from both listings for a moment: no absence is proven meanwhile.
    transcriptDeliveryLoop_ = std::make_shared<TranscriptDeliveryLoop>(
        store, apiClient_, transcriptUnmatchedGraceSeconds, TranscriptDeliveryLoop::Clock{},
        std::move(audioRootNow), &RecordingsFolderMover::anyMoveInProgress);
    uploadOutcomeSweep_ =
        std::make_shared<UploadOutcomeSweep>(store, UploadOutcomeSweep::recordingsPoll(apiClient_),
                                             UploadOutcomeSweep::Clock{}, notesReadyAnnouncer(store));
}

// The revocation feed is drained first: the repair sweep runs only after a drain that finished, and
// the first transcript drain waits for it whatever its end.
void ServerStack::startStartupReplays(const std::shared_ptr<RecordingStore>& store,
                                      const std::optional<std::string>& deviceId) {
    // Every task below takes this build's token by value, so a later build's new stop source does
    // not affect them.
    const auto stop = pipelineStop_.get_token();
    // The promise is shared by pointer because a promise cannot be copied. The future is a shared
    // one, so the replay task can hold its own copy.
    auto drained = std::make_shared<std::promise<bool>>();
    std::shared_future<bool> revocationDrained = drained->get_future().share();
    // Stands apart from the other replays: nothing waits for the identity refresh, and a failure
    // is only logged.
    deps_.background->post([api = apiClient_, credentials = deps_.store] {
        try {
            DeviceStatus(api, credentials).refresh();
        } catch (const std::exception& error) {
            stackLog().notice("identity refresh failed: " + std::string(error.what()));
        }
    });
    // Queued ahead of the replay task that waits for its result: on an executor running one task
    // at a time in order, the reverse would wait forever. The result is set before the transcripts
    // are drained, so the repair sweep does not wait for them as well. Any outcome other than
    // drained gives false.
    deps_.background->post(
        [revocations = revocationSyncLoop_, transcripts = transcriptDeliveryLoop_, drained, stop] {
            const auto outcome = revocations->drain(stop);
            drained->set_value(outcome.kind() == RevocationSyncLoop::DrainOutcome::Kind::drained);
            transcripts->drain(stop);
        });
    // Made here on the calling thread from this build's ledger and authorization client, then
    // moved into the task.
    UploadRepairSweep repair(store, *authorizations_, UploadRepairSweep::reasserting(authorizationClient_),
                             deviceId);
    // The drain pass after each poll waits for this replay to end.
    auto replayed = std::make_shared<std::promise<void>>();
    reportReplay_ = replayed->get_future().share();
    deps_.background->post([adopt = deps_.adoptBackgroundTransfers, revocationDrained,
                            repair = std::move(repair), sweep = uploadOutcomeSweep_, election = electionLoop_,
                            stop, replayed] {
        // The adoption is optional and runs before the wait, so transfers left from before are
        // taken over ahead of the repair and the outcome sweep.
        if (adopt)
            adopt();
        // Blocks this worker until the feed's drain ends. On false the repair is skipped for this
        // launch, while the steps below still go ahead.
        if (revocationDrained.get())
            repair.run();
        // A stop asked for while waiting skips the sweep and the election replay. The promise is
        // still fulfilled after them, so the drain passes waiting on reportReplay_ are released.
        if (!stop.stop_requested()) {
            sweep->run();
            election->replayUnreported(stop);
        }
        replayed->set_value();
    });
}

// Drops the stack's own references only; tasks already queued keep the clients they captured. The
// ad-hoc client goes through its setter so that the paired flag and the owed drain are cleared
// with it.
void ServerStack::clearServerClients() {
    apiClient_.reset();
    authorizationClient_.reset();
    remintAuthorization_ = nullptr;
    setAdhocClient(nullptr);
    dealsClient_.reset();
    itemActionClient_.reset();
    calendarSelectionsClient_.reset();
    meetingHideClient_.reset();
}

// Polling stops first so it starts no new passes over loops being taken down, then the stop token
// reaches the running replays. The stores and the server clients stay; clearServerClients and the
// two forget methods deal with them.
void ServerStack::stopCapturePipeline() {
    model_.stopPolling();
    pipelineStop_.request_stop();
    if (transcriptDeliveryLoop_ || revocationSyncLoop_) {
        // The loops are moved into a worker task, so the caller does not wait for their shutdown
        // and they stay alive until it has run.
        deps_.background->post(
            [transcripts = std::move(transcriptDeliveryLoop_), revocations = std::move(revocationSyncLoop_)] {
                if (transcripts)
                    transcripts->shutDown();
                if (revocations)
                    revocations->shutDown();
            });
        transcriptDeliveryLoop_.reset();
        revocationSyncLoop_.reset();
    }
    uploadOutcomeSweep_.reset();
    // The gate is closed before the pointer is dropped, because an announcer in a running sweep
    // holds its own copy and would otherwise find it open.
    closeNotesReadyGate();
    notesReadyGate_.reset();
    electionLoop_.reset();
    model_.cancelTrackedTasks();
}

void ServerStack::forgetConsentStore() {
    if (!consentStore_)
        return;
    try {
        consentStore_->deleteAll();
    } catch (const std::exception&) {
        // Left for the next sign-out; nothing here depends on it.
    }
    consentStore_.reset();
}

// Unlike the consent store, a failure here is not swallowed: if deleteAll throws, the exception
// reaches the caller and the ledger stays in place.
void ServerStack::forgetAuthorizations() {
    if (!authorizations_)
        return;
    authorizations_->deleteAll();
    authorizations_.reset();
}

void ServerStack::closeNotesReadyGate() {
    if (notesReadyGate_)
        notesReadyGate_->close();
}

// Both hooks change under one lock, and announcers already built use them from their next notice
// on.
void ServerStack::routeNotesReady(PlaceNotesReady place, WithdrawNotification withdraw) {
    const std::lock_guard guard(notesReadyRoute_->mutex);
    notesReadyRoute_->place = std::move(place);
    notesReadyRoute_->withdraw = std::move(withdraw);
}

const std::shared_ptr<TranscriptDeliveryLoop>& ServerStack::transcriptDeliveryLoop() const {
    return transcriptDeliveryLoop_;
}

const std::shared_ptr<CalendarSelecting>& ServerStack::calendarSelectionsClient() const {
    return calendarSelectionsClient_;
}

// Without the hook the answer is that no uploads are in flight.
bool ServerStack::uploadsInFlight() const {
    return deps_.uploadsInFlight && deps_.uploadsInFlight();
}

// Does nothing while no sweep is built, as after stopCapturePipeline. The task holds its own
// reference, so a teardown in the meantime does not destroy the sweep under it.
void ServerStack::redriveUploadsAhead() {
    if (!uploadOutcomeSweep_)
        return;
    deps_.background->post([sweep = uploadOutcomeSweep_] { sweep->run(); });
}

void ServerStack::startElectionTask(const Uuid& itemId) {
    model_.startTrackedTask(
        [election = electionLoop_, itemId](std::stop_token stop) { election->resolve(itemId, stop); });
}

}  // namespace ruzovired
