/*
 * Builds the part of the model that depends on an environment, and takes its running pieces down
 * again. startConsentAndCapture opens the recording store and consent files, then buildServerStack
 * makes the clients, upload services, replays and polling, and last comes the recording session. A
 * failure in the first step ends the build, while a failure in the second leaves capture without
 * server clients. stopCapturePipeline ends polling, signals pipelineStop_ and releases the loops,
 * so it belongs before a rebuild.
 */
#include "auth/CredentialItem.h"
#include "auth/CredentialStore.h"
#include "auth/TokenRefresher.h"
#include "consent/AuthorizationStore.h"
#include "consent/ConsentStore.h"
#include "meetings/MeetingPoller.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "notifications/notes/NotesReadyGate.h"
#include "recordings/ElectionLoop.h"
#include "support/Executor.h"
#include "support/SystemLog.h"
#include "transcripts/RevocationSyncLoop.h"
#include "transcripts/TranscriptDeliveryLoop.h"
#include "upload/UploadOutcomeSweep.h"

namespace ruzovired {

namespace {

const SystemLog& wiringLog() {
    static const SystemLog log("pairing");
    return log;
}

// The access token and workspace of this moment, or nothing while either is missing or unreadable.
RealtimeWakeSignal::CredentialsSource realtimeCredentials(std::shared_ptr<CredentialStore> store) {
    // The store is read at each call and not once, so a renewed token is used the next time
    // credentials are asked for.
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

void MenuBarModel::startConsentAndCapture(const AppEnvironment& env) {
    std::filesystem::path root;
    std::shared_ptr<RecordingStore> store;
    try {
        root = stateRoot();
        store = folder_->openStore(deps_.makeKeyStore(), recordingSession_ != nullptr);
        recordingStore_ = store;
        deps_.flows->refreshRecordedMeetings();
        consentStore_ = std::make_shared<ConsentStore>(root / "consent.json");
        authorizations_ = std::make_shared<AuthorizationStore>(root / "authorizations.json");
    } catch (const std::exception& error) {
        wiringLog().error("consent: capture unavailable — " + SystemLog::privateText(error.what()));
        return;
    }
    // buildServerStack catches standard exceptions itself, so the recording session below is still
    // set up when the server clients could not be made.
    buildServerStack(env, root, store);
    // Setting a new session here would replace the one that is in charge of the running recording.
    if (recordingSession_ && recordingSession_->isRunning()) {
        wiringLog().notice("rebuild: a recording is running; its session is kept");
    } else if (deps_.makeRecordingSession) {
        setRecordingSession(deps_.makeRecordingSession(store, authorizations_, eventLog_));
    }
}

void MenuBarModel::buildServerStack(const AppEnvironment& env, const std::filesystem::path& root,
                                    const std::shared_ptr<RecordingStore>& store) {
    const auto refresher = credentials_->makeRefresher(env);
    try {
        apiClient_ = deps_.makeAPIClient(env, store_, refresher, 5);
        // A stop source stays stopped once it has been asked to stop. After stopCapturePipeline
        // the new services need a fresh one, or they would be told to stop from the beginning.
        pipelineStop_ = std::stop_source();
        const auto deviceId = loadQuietly(*store_, CredentialItem::deviceId);
        buildServerClients(deviceId);
        notesReadyGate_ = std::make_shared<NotesReadyGate>();
        buildUploadServices(store, deviceId);
        // Polling gets a client of its own, made with a different last argument from the shared
        // one.
        auto pollClient = deps_.makeAPIClient(env, store_, refresher, 0);
        std::optional<RealtimeWiring> wiring;
        // Without a socket URL the wiring stays empty and polling is started without realtime.
        if (const auto socket =
                RealtimeWakeSignal::socketURL(env.supabaseURL().string(), env.supabaseAnonKey())) {
            wiring = RealtimeWiring{*socket, realtimeCredentials(store_), deps_.realtimeConnect};
        }
        startStartupReplays(store, deviceId);
        startPolling(std::move(pollClient), root, std::move(wiring));
    } catch (const std::exception& error) {
        // Clients made before the throw are dropped too, so no half-built set remains. While
        // adhocClient_ is null, adhocRecordingRefusal turns ad-hoc recordings away.
        clearServerClients();
        wiringLog().notice("consent: no authorization client — " + SystemLog::privateText(error.what()));
    }
}

void MenuBarModel::clearServerClients() {
    apiClient_.reset();
    authorizationClient_.reset();
    remintAuthorization_ = nullptr;
    setAdhocClient(nullptr);
    dealsClient_.reset();
    itemActionClient_.reset();
    calendarSelectionsClient_.reset();
    meetingHideClient_.reset();
}

void MenuBarModel::stopCapturePipeline() {
    polling_->stop();
    pipelineStop_.request_stop();
    if (transcriptDeliveryLoop_ || revocationSyncLoop_) {
        // The loops move into the posted task, which owns them until their shutDown has run in the
        // background, so the caller does not wait for it.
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
    if (notesReadyGate_) {
        // Others may still share the gate, and dropping this pointer would not reach them, so it
        // is closed first.
        notesReadyGate_->close();
        notesReadyGate_.reset();
    }
    electionLoop_.reset();
    owed_->cancelTasks();
}

}  // namespace ruzovired
