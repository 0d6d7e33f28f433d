#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "auth/CredentialStore.h"
#include "auth/KeychainCredentialStore.h"
#include "auth/PKCEPairing.h"
#include "consent/AuthorizationStore.h"
#include "consent/ConsentStore.h"
#include "halo/avatar/AvatarImageCache.h"
#include "halo/live/HaloLiveValues.h"
#include "halo/timing/DispatchHaloDelayScheduler.h"
#include "library/model/MeetingsFeedMonitor.h"
#include "model/CentralModelFlows.h"
#include "model/MeetingPollerPolling.h"
#include "model/MessageBoxSignOutAlert.h"
#include "model/ModelArmedStarts.h"
#include "model/ModelArmingPass.h"
#include "model/ModelAutoStop.h"
#include "model/ModelCapturePipeline.h"
#include "model/ModelChecklistSurface.h"
#include "model/ModelClassificationServices.h"
#include "model/ModelConsentGate.h"
#include "model/ModelDesktopNotices.h"
#include "model/ModelFirstRunOnboarding.h"
#include "model/ModelMeetingDecisions.h"
#include "model/ModelMeetingNudge.h"
#include "model/ModelMeetingPolling.h"
#include "model/ModelMeetingPrompts.h"
#include "model/ModelOwedRequests.h"
#include "model/ModelPairingPublication.h"
#include "model/ModelPermissionGrants.h"
#include "model/ModelPollOutcomes.h"
#include "model/ModelRecordedMeetings.h"
#include "model/ModelRecordingHealth.h"
#include "model/ModelRecordingStart.h"
#include "model/ModelRecordingStop.h"
#include "model/ModelReminderInputs.h"
#include "model/ModelServerStack.h"
#include "model/ModelSignInCard.h"
#include "model/ModelSignInProgress.h"
#include "model/ModelSignOut.h"
#include "model/ModelStatusMenu.h"
#include "model/ModelSurfaceChoice.h"
#include "model/ModelUnplannedCalls.h"
#include "model/ModelUploadServices.h"
#include "model/Updater.h"
#include "model/arming/ArmingPass.h"
#include "model/arming/MeetingNudge.h"
#include "model/arming/MeetingPrompts.h"
#include "model/autostop/PulseCallEndWatcher.h"
#include "model/halo/HaloEntryPoints.h"
#include "model/halo/PulseUnplannedCallDetector.h"
#include "model/onboarding/FirstRunOnboarding.h"
#include "model/recording/ConsentGate.h"
#include "model/recording/PermissionGrantsFlow.h"
#include "model/recording/RecordingStart.h"
#include "model/services/ServerStack.h"
#include "model/signin/SignInCard.h"
#include "notifications/decisions/MeetingDecisionStore.h"
#include "notifications/notes/NotesReadyGate.h"
#include "notifications/vocabulary/WithdrawNotesReady.h"
#include "recordings/ElectionLoop.h"
#include "support/Executor.h"
#include "support/SerialQueue.h"
#include "support/SkippedHookLog.h"
#include "support/SystemLog.h"
#include "support/Url.h"

namespace ruzovired {

namespace {

constexpr std::string_view fallbackKeychainService = "ai.brenvale.ruzovired";

// The menu's Open and Quit go through these; a model built without one could only drop the click.
template <typename Hook>
void requireDependency(const Hook& hook, std::string_view name) {
    if (!hook)
        throw std::invalid_argument("MenuBarModel needs " + std::string(name));
}

// An opener that cannot tell whether a browser opened is the plain one, unwatched.
BrowserSignIn::OpenPage signInPageOpener(const ModelDependencies& deps) {
    if (deps.openSignInURL)
        return deps.openSignInURL;
    return [openURL = deps.openURL](const std::string& url, const std::function<void()>&) { openURL(url); };
}

// The next user's avatar must not be drawn from the last one's files.
void removeSharedAvatars() {
    AvatarImageCache::shared().removeAll();
}

// Without a clock of the dependencies' own, the system's.
std::function<MenuBarModel::Instant()> clockOf(const ModelDependencies& deps) {
    if (deps.now)
        return deps.now;
    return [] { return std::chrono::system_clock::now(); };
}

// The armed starts' timers run on this computer's clock; without one that counts suspended time the
// main thread's timer waits what remains. Without either, an armed meeting is started by nothing.
ArmedStarts::ScheduleAt armedStartTimer(const ModelDependencies& deps) {
    if (deps.scheduleAt)
        return deps.scheduleAt;
    if (deps.scheduleAfter) {
        return [after = deps.scheduleAfter, now = clockOf(deps)](MenuBarModel::Instant at,
                                                                 std::function<void()> action) {
            return after(std::chrono::duration<double>(at - now()).count(), std::move(action));
        };
    }
    return [](MenuBarModel::Instant, std::function<void()>) { return std::function<void()>(); };
}

const SystemLog& modelPairingLog() {
    static const SystemLog log("pairing");
    return log;
}

double steadyUptimeSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

DiskInput unknownDisk(const std::filesystem::path&) {
    return DiskInput::unknown();
}

// The grants here have no undecided state, so the microphone is never asked for ahead.
bool neverUndecided() {
    return false;
}

void answerNotGranted(const std::function<void(bool granted)>& answered) {
    answered(false);
}

std::optional<Url> webApplicationBase(const std::optional<AppEnvironment>& env) {
    return env ? std::optional(env->apiBaseURL()) : std::nullopt;
}

}  // namespace

MenuBarModel::Parts::Parts(ModelDependencies dependencies)
    : deps_(std::move(dependencies)), env_(deps_.env) {}

MenuBarModel::MenuBarModel(ModelDependencies dependencies, QObject* parent)
    : QObject(parent),
      haloLive_(std::make_shared<HaloLiveValues>()),
      parts_(std::make_unique<Parts>(std::move(dependencies))) {
    requireDependency(parts_->deps_.openURL, "openURL");
    requireDependency(parts_->deps_.terminate, "terminate");
    parts_->surfaceChoiceModel_ = std::make_unique<ModelSurfaceChoice>(*this);
    parts_->surfaceChoice_ = std::make_shared<SurfaceChoice>(
        SurfaceChoice::Dependencies{.eventLog = parts_->eventLog_, .defaults = parts_->deps_.defaults},
        *parts_->surfaceChoiceModel_);
    parts_->consentGateModel_ = std::make_unique<ModelConsentGate>(*this);
    parts_->consentGate_ = std::make_shared<ConsentGate>(
        ConsentGate::Dependencies{.mainExecutor = parts_->deps_.mainExecutor,
                                  .now = clockOf(parts_->deps_),
                                  .scheduleRepeating = parts_->deps_.scheduleRepeating},
        *parts_->consentGateModel_);
    parts_->unplannedCallModel_ = std::make_unique<ModelUnplannedCalls>(*this);
    parts_->unplannedCalls_ = std::make_shared<UnplannedCalls>(
        UnplannedCalls::Dependencies{
            .mainExecutor = parts_->deps_.mainExecutor,
            .eventLog = parts_->eventLog_,
            .callSnapshot = parts_->haloCallSnapshot_,
            .now = clockOf(parts_->deps_),
            .defaults = parts_->deps_.defaults,
            .makeDetector = parts_->deps_.makeUnplannedCallDetector
                                ? parts_->deps_.makeUnplannedCallDetector
                                : UnplannedCalls::MakeDetector(makePulseUnplannedCallDetector)},
        *parts_->unplannedCallModel_);
    parts_->capturePipeline_ = std::make_unique<ModelCapturePipeline>(*this);
    parts_->folder_ = std::make_shared<RecordingsFolderFlow>(
        RecordingsFolderFlow::Dependencies{.supportDirOverride = parts_->deps_.supportDirOverride,
                                           .defaults = parts_->deps_.defaults,
                                           .probe = parts_->deps_.recordingsFolderProbe,
                                           .mainExecutor = parts_->deps_.mainExecutor,
                                           .background = parts_->deps_.background,
                                           .eventLog = parts_->eventLog_,
                                           .callSnapshot = parts_->haloCallSnapshot_},
        *parts_->capturePipeline_);
    parts_->reminderInputs_ = std::make_unique<ModelReminderInputs>(*this);
    parts_->reminders_ = std::make_shared<PreMeetingReminders>(
        parts_->deps_.mainExecutor, parts_->deps_.background, *parts_->reminderInputs_);
    parts_->checklistSurface_ = std::make_unique<ModelChecklistSurface>(*this);
    parts_->checklist_ = std::make_shared<ChecklistItems>(
        parts_->deps_.mainExecutor, parts_->deps_.background, *parts_->checklistSurface_);
    parts_->recordedMeetingsModel_ = std::make_unique<ModelRecordedMeetings>(*this);
    parts_->recordedMeetings_ = std::make_unique<RecordedMeetings>(
        RecordedMeetings::Dependencies{
            .now = clockOf(parts_->deps_),
            .defaults = parts_->deps_.defaults,
            .libraryRows = parts_->deps_.libraryRows
                               ? parts_->deps_.libraryRows
                               : RecordedMeetings::LibraryRows(RecordedMeetings::snapshotRows)},
        *parts_->recordedMeetingsModel_);
    halo_ = std::make_unique<HaloEntryPoints>(*this);
    parts_->statusMenuModel_ = std::make_unique<ModelStatusMenu>(*this);
    parts_->statusMenu_ = std::make_shared<StatusMenuFlow>(
        StatusMenuFlow::Dependencies{
            .mainExecutor = parts_->deps_.mainExecutor,
            .background = parts_->deps_.background,
            .now = clockOf(parts_->deps_),
            .updater = parts_->deps_.updater ? parts_->deps_.updater
                                             : std::function<std::shared_ptr<SoftwareUpdating>()>(
                                                   [] { return std::shared_ptr<SoftwareUpdating>(); }),
            .sections = parts_->deps_.menuSections ? parts_->deps_.menuSections : HaloMenuMeetings::build(),
            .consentGateCardCanShow = parts_->deps_.consentGateCardCanShow
                                          ? parts_->deps_.consentGateCardCanShow
                                          : std::function<bool()>([] { return true; })},
        *parts_->statusMenuModel_, *halo_);
    parts_->uploadServices_ = std::make_unique<ModelUploadServices>(*this);
    parts_->uploadRetry_ = std::make_shared<UploadRetry>(parts_->deps_.mainExecutor, parts_->deps_.background,
                                                         clockOf(parts_->deps_), *parts_->uploadServices_);
    parts_->classificationServices_ =
        std::make_unique<ModelClassificationServices>(*this, parts_->deps_.flows);
    parts_->classification_ = std::make_shared<AdhocClassification>(
        parts_->deps_.mainExecutor, clockOf(parts_->deps_), *parts_->classificationServices_);
    parts_->stopModel_ = std::make_unique<ModelRecordingStop>(*this);
    parts_->stops_ = std::make_shared<RecordingStopFlow>(
        RecordingStopFlow::Dependencies{.mainExecutor = parts_->deps_.mainExecutor,
                                        .background = parts_->deps_.background,
                                        .now = parts_->deps_.now,
                                        .healthRuntime = parts_->deps_.healthRuntime},
        *parts_->stopModel_);
    parts_->recordingStartModel_ = std::make_unique<ModelRecordingStart>(*this);
    parts_->recordingStart_ = std::make_shared<RecordingStart>(
        RecordingStart::Dependencies{
            .mainExecutor = parts_->deps_.mainExecutor,
            .background = parts_->deps_.background,
            .flows = parts_->deps_.flows,
            .now = clockOf(parts_->deps_),
            .clientTooOld = parts_->deps_.clientTooOld ? parts_->deps_.clientTooOld
                                                       : std::function<bool()>([] { return false; }),
            // The notices' own placing once they start; the flow is the model's, so `this` outlives it.
            .placeRefusedNotice =
                parts_->deps_.placeRecordingRefusedNotice
                    ? parts_->deps_.placeRecordingRefusedNotice
                    : RecordingStart::PlaceRefusedNotice([this](const std::string& sentence) {
                          const auto& place = parts_->desktopNotices_->hooks().placeRecordingRefusedNotice;
                          if (hookInstalledOrLogged(place, "the recording-refused notice"))
                              parts_->deps_.background->post([place, sentence] { place(sentence); });
                      })},
        *parts_->recordingStartModel_);
    parts_->owedModel_ = std::make_unique<ModelOwedRequests>(*this);
    parts_->owed_ =
        std::make_shared<OwedRequests>(OwedRequests::Dependencies{.mainExecutor = parts_->deps_.mainExecutor,
                                                                  .background = parts_->deps_.background,
                                                                  .now = parts_->deps_.now},
                                       *parts_->owedModel_);
    parts_->decisionsModel_ = std::make_unique<ModelMeetingDecisions>(*this);
    parts_->decisions_ = std::make_shared<MeetingDecisions>(
        MeetingDecisions::Dependencies{.mainExecutor = parts_->deps_.mainExecutor,
                                       .flows = parts_->deps_.flows,
                                       .now = parts_->deps_.now},
        *parts_->decisionsModel_);
    parts_->autoStopModel_ = std::make_unique<ModelAutoStop>(*this);
    parts_->autoStop_ = std::make_shared<AutoStopFlow>(
        AutoStopFlow::Dependencies{
            .mainExecutor = parts_->deps_.mainExecutor,
            .background = parts_->deps_.background,
            .now = parts_->deps_.now,
            .flows = parts_->deps_.flows,
            .scheduleAfter = parts_->deps_.scheduleAfter,
            .healthRuntime = parts_->deps_.healthRuntime,
            .makeCallEndWatcher = parts_->deps_.makeCallEndWatcher
                                      ? parts_->deps_.makeCallEndWatcher
                                      : AutoStopFlow::MakeCallEndWatcher(makePulseCallEndWatcher)},
        *parts_->autoStopModel_);
    parts_->desktopNoticesModel_ = std::make_unique<ModelDesktopNotices>(*this);
    parts_->desktopNotices_ = std::make_shared<DesktopNotices>(
        DesktopNotices::Dependencies{.mainExecutor = parts_->deps_.mainExecutor,
                                     .background = parts_->deps_.background,
                                     .flows = parts_->deps_.flows,
                                     .eventLog = parts_->eventLog_,
                                     .healthRuntime = parts_->deps_.healthRuntime,
                                     .now = clockOf(parts_->deps_),
                                     .openURL = parts_->deps_.openURL,
                                     .webBase = webApplicationBase(parts_->env_)},
        *parts_->desktopNoticesModel_);
    parts_->recordingHealthModel_ = std::make_unique<ModelRecordingHealth>(*this);
    parts_->healthHooks_ = std::make_shared<RecordingHealthHooks>(
        RecordingHealthHooks::Dependencies{
            .mainExecutor = parts_->deps_.mainExecutor,
            .background = parts_->deps_.background,
            .flows = parts_->deps_.flows,
            .eventLog = parts_->eventLog_,
            .healthRuntime = parts_->deps_.healthRuntime,
            .uptimeSeconds = parts_->deps_.uptimeSeconds ? parts_->deps_.uptimeSeconds : steadyUptimeSeconds},
        *parts_->recordingHealthModel_);
    parts_->armedStartModel_ = std::make_unique<ModelArmedStarts>(*this);
    parts_->armedStarts_ =
        std::make_shared<ArmedStarts>(ArmedStarts::Dependencies{.now = clockOf(parts_->deps_),
                                                                .scheduleAt = armedStartTimer(parts_->deps_)},
                                      *parts_->armedStartModel_);
    if (parts_->deps_.healthRuntime)
        parts_->armedHealth_ = std::make_unique<ArmedHealth>(parts_->deps_.healthRuntime);
    parts_->armingPassModel_ = std::make_unique<ModelArmingPass>(*this);
    parts_->armingPass_ = std::make_shared<ArmingPass>(
        ArmingPass::Dependencies{
            .mainExecutor = parts_->deps_.mainExecutor,
            .now = clockOf(parts_->deps_),
            .diskProbe = parts_->deps_.diskProbe ? parts_->deps_.diskProbe : unknownDisk,
            .micDecisionPending =
                parts_->deps_.micDecisionPending ? parts_->deps_.micDecisionPending : neverUndecided,
            .requestMicrophone =
                parts_->deps_.requestMicrophone ? parts_->deps_.requestMicrophone : answerNotGranted},
        *parts_->armingPassModel_);
    parts_->meetingNudgeModel_ = std::make_unique<ModelMeetingNudge>(*this);
    parts_->meetingNudge_ = std::make_unique<MeetingNudge>(*parts_->meetingNudgeModel_);
    parts_->pollOutcomeModel_ = std::make_unique<ModelPollOutcomes>(*this);
    parts_->pollOutcomes_ = std::make_shared<PollOutcomes>(
        PollOutcomes::Dependencies{.background = parts_->deps_.background, .now = clockOf(parts_->deps_)},
        *parts_->pollOutcomeModel_);
    parts_->pollingModel_ = std::make_unique<ModelMeetingPolling>(*this);
    parts_->polling_ = std::make_shared<MeetingPollingFlow>(
        MeetingPollingFlow::Dependencies{
            .mainExecutor = parts_->deps_.mainExecutor,
            .background = parts_->deps_.background,
            .flows = parts_->deps_.flows,
            .now = clockOf(parts_->deps_),
            .makePoller =
                parts_->deps_.makePoller ? parts_->deps_.makePoller : MeetingPollerPolling::factory(),
            .makeRealtime = parts_->deps_.makeRealtime,
            .callSilence = parts_->deps_.callSilence ? parts_->deps_.callSilence
                                                     : std::function<ModelDependencies::CallSilence()>(
                                                           [] { return ModelDependencies::CallSilence{}; })},
        *parts_->pollingModel_);
    parts_->meetingPromptsModel_ = std::make_unique<ModelMeetingPrompts>(*this);
    parts_->meetingPrompts_ = MeetingPrompts::make(
        MeetingPrompts::Dependencies{.mainExecutor = parts_->deps_.mainExecutor,
                                     .background = parts_->deps_.background,
                                     .now = clockOf(parts_->deps_),
                                     .decisionsFile = [this] { return meetingDecisionsURL(); }},
        *parts_->meetingPromptsModel_);
    parts_->meetingsFeed_ = std::make_shared<MeetingsFeedMonitor>();
    parts_->signInCardModel_ = std::make_unique<ModelSignInCard>(*this);
    parts_->signInCard_ = std::make_shared<SignInCard>(
        SignInCard::Dependencies{.flows = parts_->deps_.flows,
                                 .dwell = parts_->deps_.signInDwell
                                              ? parts_->deps_.signInDwell
                                              : std::make_shared<DispatchHaloDelayScheduler>()},
        *parts_->signInCardModel_);
    parts_->firstRunModel_ = std::make_unique<ModelFirstRunOnboarding>(*this);
    parts_->firstRun_ = std::make_shared<FirstRunOnboarding>(
        FirstRunOnboarding::Dependencies{.mainExecutor = parts_->deps_.mainExecutor,
                                         .flows = parts_->deps_.flows,
                                         .defaults = parts_->deps_.defaults,
                                         .now = clockOf(parts_->deps_),
                                         .doneDwell = std::make_shared<DispatchHaloDelayScheduler>(),
                                         .openMenu =
                                             [this] {
                                                 if (hookInstalledOrLogged(
                                                         openMenuFromOnboarding,
                                                         "opening the status menu from onboarding"))
                                                     openMenuFromOnboarding();
                                             },
                                         .updateNoteVersion = parts_->deps_.updateNoteVersion},
        *parts_->firstRunModel_);
    loadSettingsCopies();
    parts_->keychainService_ =
        parts_->env_ ? parts_->env_->bundleIdentifier() : std::string(fallbackKeychainService);
    parts_->store_ = parts_->deps_.store
                         ? parts_->deps_.store
                         : std::make_shared<KeychainCredentialStore>(parts_->keychainService_, true);
    parts_->serverStackModel_ = std::make_unique<ModelServerStack>(*this);
    parts_->stack_ = std::make_shared<ServerStack>(
        ServerStack::Dependencies{.background = parts_->deps_.background,
                                  .flows = parts_->deps_.flows,
                                  .store = parts_->store_,
                                  .eventLog = parts_->eventLog_,
                                  .makeAPIClient = parts_->deps_.makeAPIClient,
                                  .makeRecordingSession = parts_->deps_.makeRecordingSession,
                                  .audioTransfer = parts_->deps_.audioTransfer,
                                  .realtimeConnect = parts_->deps_.realtimeConnect,
                                  .adoptBackgroundTransfers = parts_->deps_.adoptBackgroundTransfers,
                                  .defaults = parts_->deps_.defaults,
                                  .placeNotesReady = parts_->deps_.placeNotesReady,
                                  .withdrawNotification = parts_->deps_.withdrawNotification,
                                  .uploadsInFlight = parts_->deps_.uploadsInFlight},
        *parts_->serverStackModel_);
    parts_->pairingPublication_ = std::make_unique<ModelPairingPublication>(*this);
    parts_->credentials_ = std::make_shared<PairingCredentials>(
        PairingCredentials::Dependencies{.store = parts_->store_,
                                         .scheduleAfter = parts_->deps_.scheduleAfter,
                                         .makeTokenRefresher = parts_->deps_.makeTokenRefresher},
        *parts_->pairingPublication_);
    parts_->signOutModel_ = std::make_unique<ModelSignOut>(*this);
    parts_->signOut_ = std::make_shared<SignOutFlow>(
        SignOutFlow::Dependencies{
            .mainExecutor = parts_->deps_.mainExecutor,
            .flows = parts_->deps_.flows,
            .store = parts_->store_,
            .defaults = parts_->deps_.defaults,
            .now = clockOf(parts_->deps_),
            .presentAlert = parts_->deps_.presentSignOutAlert
                                ? parts_->deps_.presentSignOutAlert
                                : SignOutFlow::PresentAlert(MessageBoxSignOutAlert::run),
            .removeAvatars = parts_->deps_.removeAvatars ? parts_->deps_.removeAvatars : removeSharedAvatars},
        *parts_->signOutModel_);
    parts_->grantsModel_ = std::make_unique<ModelPermissionGrants>(*this);
    parts_->grants_ = std::make_shared<PermissionGrantsFlow>(
        PermissionGrantsFlow::Dependencies{.mainExecutor = parts_->deps_.mainExecutor,
                                           .background = parts_->deps_.background,
                                           .flows = parts_->deps_.flows,
                                           .eventLog = parts_->eventLog_,
                                           .inspector = parts_->deps_.permissions,
                                           .grants = parts_->deps_.permissionGrants,
                                           .systemAudioRequest = parts_->deps_.systemAudioRequest},
        *parts_->grantsModel_);
    if (parts_->env_) {
        parts_->pairing_ =
            parts_->deps_.pairing ? parts_->deps_.pairing : PKCEPairing::configured(*parts_->env_);
        parts_->pendingOrgId_ = parts_->env_->defaultOrgId();
    } else {
        parts_->pairing_ = parts_->deps_.pairing;
    }
    parts_->signInProgress_ = std::make_unique<ModelSignInProgress>(*this);
    parts_->signIn_ = std::make_shared<BrowserSignIn>(
        BrowserSignIn::Dependencies{.mainExecutor = parts_->deps_.mainExecutor,
                                    .background = parts_->deps_.background,
                                    .store = parts_->store_,
                                    .env = parts_->env_,
                                    .pairing = parts_->pairing_,
                                    .openPage = signInPageOpener(parts_->deps_),
                                    .scheduleAfter = parts_->deps_.scheduleAfter,
                                    .transport = parts_->deps_.registrationTransport,
                                    .deviceName = parts_->deps_.deviceName,
                                    .appVersion = parts_->deps_.appVersion},
        *parts_->signInProgress_);
    parts_->healthHooks_->install();
}

// The keyring's answers take round trips to the Secret Service and the paired stack opens the
// store: the launch does this once the status item shows, not while building the model.
void MenuBarModel::start() {
    if (parts_->started_)
        return;
    parts_->started_ = true;
    parts_->credentials_->refresh();
    startStackIfPaired();
}

// A sign-in finished before the start has brought the stack up already.
void MenuBarModel::startStackIfPaired() {
    if (parts_->isPaired_ && parts_->env_ && !parts_->stack_->recordingStore())
        parts_->stack_->startConsentAndCapture(*parts_->env_);
}

void MenuBarModel::refreshCredentialPresence() {
    parts_->credentials_->refresh();
}

// A grant switched on in the sound or notification settings shows once the user comes back.
void MenuBarModel::applicationBecameActive() {
    parts_->credentials_->becameActive();
    parts_->deps_.flows->refreshNotificationAuthorization();
    parts_->deps_.flows->refreshPermissionGrants();
}

void MenuBarModel::requestSignOutFromMenu() {
    parts_->signOut_->requestFromMenu();
}

void MenuBarModel::confirmSignOut() {
    parts_->signOut_->confirm();
}

void MenuBarModel::refreshPermissionGrants() {
    parts_->deps_.flows->refreshPermissionGrants();
}

void MenuBarModel::attachEventLogFile(std::shared_ptr<RuzoviredEventLog> file) {
    if (!file)
        return;
    parts_->eventLog_->attach(std::move(file));
    parts_->grants_->logGrants();
}

// Every notes-ready notice goes, pending or shown. Each question to the notification server blocks
// until it answers, so they are asked on a worker.
void MenuBarModel::withdrawNotesReadyNotifications() {
    if (const auto placer = parts_->desktopNotices_->hooks().placer)
        parts_->deps_.background->post([placer] { withdrawNotesReady(*placer); });
}

void MenuBarModel::healthStateDidChange(const RecordingHealthState& state) {
    parts_->healthHooks_->stateDidChange(state);
}

void MenuBarModel::levelsDidArrive(const ChannelLevelSnapshot& snapshot) {
    parts_->healthHooks_->levelsDidArrive(snapshot);
}

void MenuBarModel::autoStopRunawayRecording() {
    parts_->healthHooks_->autoStopRunaway();
}

std::optional<RuzoviredIdentity> MenuBarModel::signedInIdentity() const {
    return parts_->store_ ? RuzoviredIdentity::load(*parts_->store_) : std::nullopt;
}

bool MenuBarModel::handleOpenURL(const std::string& url) {
    const auto parsed = Url::parse(url);
    const std::string scheme = parsed ? parsed->scheme() : std::string();
    const std::string host = parsed ? parsed->host() : std::string();
    modelPairingLog().notice("handleOpenURL: scheme=" + scheme + " host=" + host +
                             " pairing=" + (parts_->pairing_ ? "true" : "false"));
    // The scheme is compared as written: "ORVIK://…" is not ours.
    if (url.rfind("orvik:", 0) != 0)
        return false;
    if (!parts_->pairing_) {
        modelPairingLog().error("handleOpenURL: DROPPED — pairing is nil");
        return false;
    }
    postToMain([url](MenuBarModel& model) { model.parts_->deps_.flows->completePairing(url); });
    return true;
}

void MenuBarModel::setPaired(bool paired, bool residue) {
    publish(parts_->isPaired_, paired, &MenuBarModel::isPairedChanged);
    publish(parts_->hasResidualCredentials_, residue, &MenuBarModel::hasResidualCredentialsChanged);
}

MenuBarModel::~MenuBarModel() {
    // Nothing outlives the model that could call back into it: the poller and the signal end here.
    parts_->polling_.reset();
    parts_->consentGate_->stopPreRoll();
}

std::filesystem::path MenuBarModel::stateRoot() const {
    return parts_->folder_->stateRoot();
}

std::optional<MenuBarModel::Instant> MenuBarModel::classifyRecordedAt(
    const std::optional<std::string>& meetingId, Instant now) const {
    return parts_->classification_->recordedAt(meetingId, now);
}

void MenuBarModel::offerClassification(const std::string& externalId, const std::optional<Uuid>& itemId,
                                       std::optional<Instant> recordedAt, Instant stoppedAt) {
    parts_->classification_->offer(externalId, itemId, recordedAt, stoppedAt);
}

void MenuBarModel::retireMeetingOfDeletedRecording(const std::string& externalId, MenuBarModel* model,
                                                   Done done) {
    if (model) {
        model->parts_->classification_->retireMeetingOfDeletedRecording(externalId, std::move(done));
    } else if (done) {
        done();
    }
}

std::filesystem::path MenuBarModel::meetingDecisionsURL() const {
    if (parts_->deps_.supportDirOverride)
        return *parts_->deps_.supportDirOverride / "meeting-decisions.json";
    return MeetingDecisionStore::defaultFileURL();
}

bool MenuBarModel::isFinalized(const Uuid& itemId) const {
    return parts_->stops_->isFinalized(itemId);
}

RecordingStart& MenuBarModel::recordingStart() const {
    return *parts_->recordingStart_;
}

// The work is held by the stop flow the model owns, so it never runs once the model is gone.
void MenuBarModel::afterCaptureStops(std::function<void(MenuBarModel&)> work) {
    parts_->stops_->afterStops([this, work = std::move(work)] { work(*this); });
}

void MenuBarModel::reshapeRowsFromLastSnapshot() {
    if (const auto& poller = meetingPoller()) {
        const auto snapshot = poller->pollSnapshot();
        applyPoll(snapshot.meetings, snapshot.now, !parts_->killSwitchDisabled_);
        return;
    }
    updateArming(pollClockNow());
}

void MenuBarModel::unskipMeeting(const std::string& meetingExternalId) {
    parts_->decisions_->unskipMeeting(meetingExternalId);
}

ServerStack& MenuBarModel::serverStack() const {
    return *parts_->stack_;
}

void MenuBarModel::postToMain(std::function<void(MenuBarModel&)> work) {
    QPointer<MenuBarModel> self(this);
    parts_->deps_.mainExecutor->post([self, work = std::move(work)] {
        if (self)
            work(*self);
    });
}

void MenuBarModel::setState(MenuBarState value) {
    publish(parts_->state_, value, &MenuBarModel::stateChanged);
}
void MenuBarModel::setPanel(PanelState value) {
    publish(panel_, std::move(value), &MenuBarModel::panelChanged);
    syncHaloLive();
}
void MenuBarModel::setMeters(std::optional<VUMeterReadings> value) {
    publish(parts_->meters_, std::move(value), &MenuBarModel::metersChanged);
    syncHaloLive();
}
void MenuBarModel::setSignInPhase(SignInPhase value) {
    publish(parts_->signInPhase_, std::move(value), &MenuBarModel::signInPhaseChanged);
}
void MenuBarModel::setLastError(std::optional<std::string> value) {
    publish(parts_->lastError_, std::move(value), &MenuBarModel::lastErrorChanged);
}
void MenuBarModel::setSignOutConfirmShown(bool value) {
    publish(parts_->signOutConfirmShown_, value, &MenuBarModel::signOutConfirmShownChanged);
}
void MenuBarModel::setMeetings(MeetingListState value) {
    publish(parts_->meetings_, std::move(value), &MenuBarModel::meetingsChanged);
}
void MenuBarModel::setPromotedMeetingId(std::optional<std::string> value) {
    if (parts_->promotedMeetingId_ == value)
        return;
    parts_->haloCallSnapshot_->setPromoted(value);
    publish(parts_->promotedMeetingId_, std::move(value), &MenuBarModel::promotedMeetingIdChanged);
}
void MenuBarModel::setShowElapsed(bool value) {
    publish(parts_->showElapsed_, value, &MenuBarModel::showElapsedChanged);
}
void MenuBarModel::setStartingMeetingId(std::optional<std::string> value) {
    publish(parts_->startingMeetingId_, std::move(value), &MenuBarModel::startingMeetingIdChanged);
}
void MenuBarModel::setPendingAutoStopDeadline(std::optional<Instant> value) {
    publish(parts_->pendingAutoStopDeadline_, value, &MenuBarModel::pendingAutoStopDeadlineChanged);
}
void MenuBarModel::setPendingUploads(PendingUploadSummary value) {
    publish(parts_->pendingUploads_, std::move(value), &MenuBarModel::pendingUploadsChanged);
}
void MenuBarModel::setPendingClassification(std::shared_ptr<ClassifyCard> value) {
    publish(parts_->pendingClassification_, std::move(value), &MenuBarModel::pendingClassificationChanged);
}
void MenuBarModel::setHaloSurface(std::optional<HaloSurface> value) {
    std::optional<HaloSurface> previous = std::exchange(haloSurface_, std::move(value));
    parts_->surfaceChoice_->surfaceDidChange(previous, haloSurface_);
    parts_->unplannedCalls_->surfaceDidChange(haloSurface_);
    emit haloSurfaceChanged();
}
void MenuBarModel::setSignOutPendingCount(std::optional<int> value) {
    publish(parts_->signOutPendingCount_, value, &MenuBarModel::signOutPendingCountChanged);
}
void MenuBarModel::setSessionExpired(bool value) {
    publish(parts_->sessionExpired_, value, &MenuBarModel::sessionExpiredChanged);
}
// Made at the first notice: a model that never places one (a snapshot scene's) starts no thread.
Executor& MenuBarModel::noticeQueue() {
    if (!parts_->deps_.noticeQueue)
        parts_->deps_.noticeQueue = std::make_shared<SerialQueue>("notices");
    return *parts_->deps_.noticeQueue;
}

// An equal value still re-syncs the gate: the card may have been closed or replaced meanwhile.
void MenuBarModel::setPendingConsent(std::optional<RuzoviredMeeting> value) {
    publish(parts_->pendingConsent_, std::move(value), &MenuBarModel::pendingConsentChanged);
    parts_->consentGate_->pendingConsentChanged();
}
void MenuBarModel::setMicrophoneGranted(bool value) {
    publish(parts_->microphoneGranted_, value, &MenuBarModel::microphoneGrantedChanged);
}
void MenuBarModel::setSystemAudioGranted(bool value) {
    publish(parts_->systemAudioGranted_, value, &MenuBarModel::systemAudioGrantedChanged);
}
void MenuBarModel::setSystemAudioAuthorization(AudioCaptureAuthorization value) {
    publish(parts_->systemAudioAuthorization_, value, &MenuBarModel::systemAudioAuthorizationChanged);
}
void MenuBarModel::setNotificationsGranted(bool value) {
    publish(parts_->notificationsGranted_, value, &MenuBarModel::notificationsGrantedChanged);
}

SignInCard& MenuBarModel::signInCard() const {
    return *parts_->signInCard_;
}

FirstRunOnboarding& MenuBarModel::firstRunOnboarding() const {
    return *parts_->firstRun_;
}

void MenuBarModel::setUnsendableNotice(std::optional<LibraryRow> value) {
    publish(parts_->unsendableNotice_, std::move(value), &MenuBarModel::unsendableNoticeChanged);
}

RecordedMeetings& MenuBarModel::recordedMeetings() const {
    return *parts_->recordedMeetings_;
}

HaloModel& MenuBarModel::halo() const {
    return *halo_;
}

StatusMenuFlow& MenuBarModel::statusMenu() const {
    return *parts_->statusMenu_;
}

void MenuBarModel::openURL(const std::string& url) const {
    parts_->deps_.openURL(url);
}

void MenuBarModel::showHaloStopCard() {
    if (!parts_->haloShowStopCard_) {
        modelPairingLog().notice("halo: no stop card without the Halo");
        return;
    }
    parts_->haloShowStopCard_();
}

void MenuBarModel::setRecordingSession(std::shared_ptr<CaptureSessionControl> session) {
    parts_->haloCallSnapshot_->setSession(session);
    if (session)
        installWriteFailureHook(*session);
    parts_->recordingSession_ = std::move(session);
    tellUpdaterWhetherRecording();
}

void MenuBarModel::setRecordingMeetingId(std::optional<std::string> value) {
    parts_->recordingMeetingId_ = std::move(value);
    tellUpdaterWhetherRecording();
}

void MenuBarModel::tellUpdaterWhetherRecording() const {
    if (const auto updater = Updater::shared())
        updater->recordingStateChanged(parts_->recordingMeetingId_ && parts_->recordingSession_ &&
                                       parts_->recordingSession_->isRunning());
}

void MenuBarModel::stopRecording(CaptureStopReason reason) {
    parts_->deps_.flows->stopRecording(reason);
}

void MenuBarModel::finishPendingAutoStop() {
    parts_->deps_.flows->finishPendingAutoStop();
}

void MenuBarModel::applyPoll(std::vector<RuzoviredMeeting> meetings, Instant now, bool recordingEnabled) {
    parts_->armingPass_->applyPoll(std::move(meetings), now, recordingEnabled);
}

void MenuBarModel::updateArming(Instant now, std::function<PreMeetingCheckResult()> check) {
    parts_->armingPass_->update(now, std::move(check));
}

ConsentDecisions& MenuBarModel::consentDecisions() {
    return parts_->armingPass_->consentDecisions();
}

MenuBarModel::Instant MenuBarModel::pollClockNow() const {
    return parts_->armingPass_->pollClockNow();
}

double MenuBarModel::pollClockSkew() const {
    return parts_->armingPass_->pollClockSkew();
}

void MenuBarModel::setPollClockSkew(double seconds) {
    parts_->armingPass_->setPollClockSkew(seconds);
}

const RuzoviredMeeting* MenuBarModel::polledMeeting(const std::string& meetingExternalId) const {
    const auto found = std::find_if(
        parts_->lastPolledMeetings_.begin(), parts_->lastPolledMeetings_.end(),
        [&](const RuzoviredMeeting& meeting) { return meeting.externalId == meetingExternalId; });
    return found == parts_->lastPolledMeetings_.end() ? nullptr : &*found;
}

// A stored skip counts as skipped even before the rows are shaped again.
std::optional<UpcomingMeetingRow> MenuBarModel::nextMeetingRow() const {
    auto& decisions = const_cast<MenuBarModel*>(this)->consentDecisions();
    const auto rows = parts_->meetings_.rows();
    const auto next = std::find_if(rows.begin(), rows.end(), [&decisions](const UpcomingMeetingRow& row) {
        if (row.isSkipped || row.isRecorded)
            return false;
        const auto decision = decisions.decision(row.meetingExternalId);
        return !decision || decision->outcome != ConsentOutcome::skip;
    });
    return next == rows.end() ? std::nullopt : std::optional(*next);
}

}  // namespace ruzovired
