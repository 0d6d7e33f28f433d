#include <future>

#include "auth/CredentialStore.h"
#include "auth/DeviceStatus.h"
#include "consent/AuthorizationClient.h"
#include "consent/AuthorizationStore.h"
#include "model/MenuBarModel.h"
#include "model/NotesReadyPlacing.h"
#include "notifications/notes/NotesReadyAnnouncer.h"
#include "notifications/notes/NotesReadyGate.h"
#include "recordings/AvailabilityReporter.h"
#include "recordings/ElectionLoop.h"
#include "settings/RuzoviredSettings.h"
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

const SystemLog& servicesLog() {
    static const SystemLog log("pairing");
    return log;
}

constexpr double transcriptUnmatchedGraceSeconds = 900;

}  // namespace

// The preference is read at each notice; the route and the gate as they are then.
std::shared_ptr<NotesReadyAnnouncer> MenuBarModel::notesReadyAnnouncer(
    const std::shared_ptr<RecordingStore>& store) {
    auto place = [defaults = deps_.defaults, route = notesReadyRoute_](const NotesReadyNotification& notice) {
        PlaceNotesReady placer;
        {
            const std::lock_guard guard(route->mutex);
            placer = route->place;
        }
        return placeNotesReadyIfWanted(defaults.get(), placer, notice);
    };
    auto withdraw = [route = notesReadyRoute_](const std::string& identifier) {
        std::function<void(const std::string&)> withdrawing;
        {
            const std::lock_guard guard(route->mutex);
            withdrawing = route->withdraw;
        }
        if (withdrawing)
            withdrawing(identifier);
    };
    return std::make_shared<NotesReadyAnnouncer>(
        store, std::move(place), [gate = notesReadyGate_] { return gate && gate->isOpen(); },
        std::move(withdraw));
}

void MenuBarModel::buildUploadServices(const std::shared_ptr<RecordingStore>& store,
                                       const std::optional<std::string>& deviceId) {
    const AuthorizationStore& ledger = *authorizations_;
    auto uploader = std::make_shared<AudioUploader>(store, apiClient_, ledger, deps_.audioTransfer,
                                                    AudioUploader::Clock{}, eventLog_);
    electionLoop_ = std::make_shared<ElectionLoop>(
        store, AvailabilityReporter(apiClient_, deviceId),
        [uploader](const Uuid& itemId, std::stop_token stop) {
            return uploader->upload(itemId, std::move(stop));
        },
        [uploader](const Uuid& itemId) { uploader->cancelTransfers(itemId); }, ElectionLoop::Clock{}, nullptr,
        ledger);
    // The feed's thread only hands the notice over; placing it never holds the feed up.
    auto onNotice = [self = QPointer<MenuBarModel>(this),
                     main = deps_.mainExecutor](const RevocationSyncLoop::Notice& notice) {
        main->post([self, notice] {
            if (self)
                self->statusMenu().announceTranscriptRevoked(notice);
        });
    };
    revocationSyncLoop_ =
        std::make_shared<RevocationSyncLoop>(store, apiClient_, ledger, std::move(onNotice));
    // The folder is resolved at each call, so a folder changed in the Settings takes effect at once;
    // on a fallback nothing proves a delivery absent.
    auto audioRootNow = folder_->audioRootNow();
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
void MenuBarModel::startStartupReplays(const std::shared_ptr<RecordingStore>& store,
                                       const std::optional<std::string>& deviceId) {
    const auto stop = pipelineStop_.get_token();
    auto drained = std::make_shared<std::promise<bool>>();
    std::shared_future<bool> revocationDrained = drained->get_future().share();
    deps_.background->post([api = apiClient_, credentials = store_] {
        try {
            DeviceStatus(api, credentials).refresh();
        } catch (const std::exception& error) {
            servicesLog().notice("identity refresh failed: " + std::string(error.what()));
        }
    });
    deps_.background->post(
        [revocations = revocationSyncLoop_, transcripts = transcriptDeliveryLoop_, drained, stop] {
            const auto outcome = revocations->drain(stop);
            drained->set_value(outcome.kind() == RevocationSyncLoop::DrainOutcome::Kind::drained);
            transcripts->drain(stop);
        });
    UploadRepairSweep repair(store, *authorizations_, UploadRepairSweep::reasserting(authorizationClient_),
                             deviceId);
    // The drain pass after each poll waits for this replay to end.
    auto replayed = std::make_shared<std::promise<void>>();
    reportReplay_ = replayed->get_future().share();
    deps_.background->post([adopt = deps_.adoptBackgroundTransfers, revocationDrained,
                            repair = std::move(repair), sweep = uploadOutcomeSweep_, election = electionLoop_,
                            stop, replayed] {
        if (adopt)
            adopt();
        if (revocationDrained.get())
            repair.run();
        if (!stop.stop_requested()) {
            sweep->run();
            election->replayUnreported(stop);
        }
        replayed->set_value();
    });
}

}  // namespace ruzovired
