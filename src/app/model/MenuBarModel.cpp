#include "model/MenuBarModel.h"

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

MenuBarModel::MenuBarModel(ModelDependencies dependencies, QObject* parent)
    : QObject(parent),
      deps_(std::move(dependencies)),
      env_(deps_.env),
      haloLive_(std::make_shared<HaloLiveValues>()) {
    requireDependency(deps_.openURL, "openURL");
    requireDependency(deps_.terminate, "terminate");
    surfaceChoiceModel_ = std::make_unique<ModelSurfaceChoice>(*this);
    surfaceChoice_ = std::make_shared<SurfaceChoice>(
        SurfaceChoice::Dependencies{.eventLog = eventLog_, .defaults = deps_.defaults}, *surfaceChoiceModel_);
    consentGateModel_ = std::make_unique<ModelConsentGate>(*this);
    consentGate_ =
        std::make_shared<ConsentGate>(ConsentGate::Dependencies{.mainExecutor = deps_.mainExecutor,
                                                                .now = clockOf(deps_),
                                                                .scheduleRepeating = deps_.scheduleRepeating},
                                      *consentGateModel_);
    unplannedCallModel_ = std::make_unique<ModelUnplannedCalls>(*this);
    unplannedCalls_ = std::make_shared<UnplannedCalls>(
        UnplannedCalls::Dependencies{
            .mainExecutor = deps_.mainExecutor,
            .eventLog = eventLog_,
            .callSnapshot = haloCallSnapshot_,
            .now = deps_.now ? deps_.now
                             : std::function<Instant()>([] { return std::chrono::system_clock::now(); }),
            .defaults = deps_.defaults,
            .makeDetector = deps_.makeUnplannedCallDetector
                                ? deps_.makeUnplannedCallDetector
                                : UnplannedCalls::MakeDetector(makePulseUnplannedCallDetector)},
        *unplannedCallModel_);
    capturePipeline_ = std::make_unique<ModelCapturePipeline>(*this);
    folder_ = std::make_shared<RecordingsFolderFlow>(
        RecordingsFolderFlow::Dependencies{.supportDirOverride = deps_.supportDirOverride,
                                           .defaults = deps_.defaults,
                                           .probe = deps_.recordingsFolderProbe,
                                           .mainExecutor = deps_.mainExecutor,
                                           .background = deps_.background,
                                           .eventLog = eventLog_,
                                           .callSnapshot = haloCallSnapshot_},
        *capturePipeline_);
    reminderInputs_ = std::make_unique<ModelReminderInputs>(*this);
    reminders_ =
        std::make_shared<PreMeetingReminders>(deps_.mainExecutor, deps_.background, *reminderInputs_);
    checklistSurface_ = std::make_unique<ModelChecklistSurface>(*this);
    checklist_ = std::make_shared<ChecklistItems>(deps_.mainExecutor, deps_.background, *checklistSurface_);
    recordedMeetingsModel_ = std::make_unique<ModelRecordedMeetings>(*this);
    recordedMeetings_ = std::make_unique<RecordedMeetings>(
        RecordedMeetings::Dependencies{
            .now = clockOf(deps_),
            .defaults = deps_.defaults,
            .libraryRows = deps_.libraryRows ? deps_.libraryRows
                                             : RecordedMeetings::LibraryRows(RecordedMeetings::snapshotRows)},
        *recordedMeetingsModel_);
    halo_ = std::make_unique<HaloEntryPoints>(*this);
    statusMenuModel_ = std::make_unique<ModelStatusMenu>(*this);
    statusMenu_ = std::make_shared<StatusMenuFlow>(
        StatusMenuFlow::Dependencies{
            .mainExecutor = deps_.mainExecutor,
            .background = deps_.background,
            .now = clockOf(deps_),
            .updater = deps_.updater ? deps_.updater : std::function<std::shared_ptr<SoftwareUpdating>()>([] {
                return std::shared_ptr<SoftwareUpdating>();
            }),
            .sections = deps_.menuSections ? deps_.menuSections : HaloMenuMeetings::build(),
            .consentGateCardCanShow = deps_.consentGateCardCanShow
                                          ? deps_.consentGateCardCanShow
                                          : std::function<bool()>([] { return true; })},
        *statusMenuModel_, *halo_);
    uploadServices_ = std::make_unique<ModelUploadServices>(*this);
    uploadRetry_ = std::make_shared<UploadRetry>(
        deps_.mainExecutor, deps_.background,
        deps_.now ? deps_.now : std::function<Instant()>([] { return std::chrono::system_clock::now(); }),
        *uploadServices_);
    classificationServices_ = std::make_unique<ModelClassificationServices>(*this, deps_.flows);
    classification_ = std::make_shared<AdhocClassification>(
        deps_.mainExecutor,
        deps_.now ? deps_.now : std::function<Instant()>([] { return std::chrono::system_clock::now(); }),
        *classificationServices_);
    stopModel_ = std::make_unique<ModelRecordingStop>(*this);
    stops_ = std::make_shared<RecordingStopFlow>(
        RecordingStopFlow::Dependencies{.mainExecutor = deps_.mainExecutor,
                                        .background = deps_.background,
                                        .now = deps_.now,
                                        .healthRuntime = deps_.healthRuntime},
        *stopModel_);
    recordingStartModel_ = std::make_unique<ModelRecordingStart>(*this);
    recordingStart_ = std::make_shared<RecordingStart>(
        RecordingStart::Dependencies{
            .mainExecutor = deps_.mainExecutor,
            .background = deps_.background,
            .flows = deps_.flows,
            .now = clockOf(deps_),
            .clientTooOld =
                deps_.clientTooOld ? deps_.clientTooOld : std::function<bool()>([] { return false; }),
            // The notices' own placing once they start; the flow is the model's, so `this` outlives it.
            .placeRefusedNotice =
                deps_.placeRecordingRefusedNotice
                    ? deps_.placeRecordingRefusedNotice
                    : RecordingStart::PlaceRefusedNotice([this](const std::string& sentence) {
                          const auto& place = notices().placeRecordingRefusedNotice;
                          if (hookInstalledOrLogged(place, "the recording-refused notice"))
                              deps_.background->post([place, sentence] { place(sentence); });
                      })},
        *recordingStartModel_);
    owedModel_ = std::make_unique<ModelOwedRequests>(*this);
    owed_ = std::make_shared<OwedRequests>(
        OwedRequests::Dependencies{
            .mainExecutor = deps_.mainExecutor, .background = deps_.background, .now = deps_.now},
        *owedModel_);
    decisionsModel_ = std::make_unique<ModelMeetingDecisions>(*this);
    decisions_ = std::make_shared<MeetingDecisions>(
        MeetingDecisions::Dependencies{
            .mainExecutor = deps_.mainExecutor, .flows = deps_.flows, .now = deps_.now},
        *decisionsModel_);
    autoStopModel_ = std::make_unique<ModelAutoStop>(*this);
    autoStop_ = std::make_shared<AutoStopFlow>(
        AutoStopFlow::Dependencies{
            .mainExecutor = deps_.mainExecutor,
            .background = deps_.background,
            .now = deps_.now,
            .flows = deps_.flows,
            .scheduleAfter = deps_.scheduleAfter,
            .healthRuntime = deps_.healthRuntime,
            .makeCallEndWatcher = deps_.makeCallEndWatcher
                                      ? deps_.makeCallEndWatcher
                                      : AutoStopFlow::MakeCallEndWatcher(makePulseCallEndWatcher)},
        *autoStopModel_);
    desktopNoticesModel_ = std::make_unique<ModelDesktopNotices>(*this);
    desktopNotices_ = std::make_shared<DesktopNotices>(
        DesktopNotices::Dependencies{.mainExecutor = deps_.mainExecutor,
                                     .background = deps_.background,
                                     .flows = deps_.flows,
                                     .eventLog = eventLog_,
                                     .healthRuntime = deps_.healthRuntime,
                                     .now = deps_.now ? deps_.now : std::function<Instant()>([] {
                                         return std::chrono::system_clock::now();
                                     }),
                                     .openURL = deps_.openURL,
                                     .webBase = webApplicationBase(env_)},
        *desktopNoticesModel_);
    recordingHealthModel_ = std::make_unique<ModelRecordingHealth>(*this);
    healthHooks_ = std::make_shared<RecordingHealthHooks>(
        RecordingHealthHooks::Dependencies{
            .mainExecutor = deps_.mainExecutor,
            .background = deps_.background,
            .flows = deps_.flows,
            .eventLog = eventLog_,
            .healthRuntime = deps_.healthRuntime,
            .uptimeSeconds = deps_.uptimeSeconds ? deps_.uptimeSeconds : steadyUptimeSeconds},
        *recordingHealthModel_);
    armedStartModel_ = std::make_unique<ModelArmedStarts>(*this);
    armedStarts_ = std::make_shared<ArmedStarts>(
        ArmedStarts::Dependencies{.now = clockOf(deps_), .scheduleAt = armedStartTimer(deps_)},
        *armedStartModel_);
    if (deps_.healthRuntime)
        armedHealth_ = std::make_unique<ArmedHealth>(deps_.healthRuntime);
    armingPassModel_ = std::make_unique<ModelArmingPass>(*this);
    armingPass_ = std::make_shared<ArmingPass>(
        ArmingPass::Dependencies{
            .mainExecutor = deps_.mainExecutor,
            .now = clockOf(deps_),
            .diskProbe = deps_.diskProbe ? deps_.diskProbe : unknownDisk,
            .micDecisionPending = deps_.micDecisionPending ? deps_.micDecisionPending : neverUndecided,
            .requestMicrophone = deps_.requestMicrophone ? deps_.requestMicrophone : answerNotGranted},
        *armingPassModel_);
    meetingNudgeModel_ = std::make_unique<ModelMeetingNudge>(*this);
    meetingNudge_ = std::make_unique<MeetingNudge>(*meetingNudgeModel_);
    pollOutcomeModel_ = std::make_unique<ModelPollOutcomes>(*this);
    pollOutcomes_ = std::make_shared<PollOutcomes>(
        PollOutcomes::Dependencies{.background = deps_.background, .now = clockOf(deps_)},
        *pollOutcomeModel_);
    pollingModel_ = std::make_unique<ModelMeetingPolling>(*this);
    polling_ = std::make_shared<MeetingPollingFlow>(
        MeetingPollingFlow::Dependencies{
            .mainExecutor = deps_.mainExecutor,
            .background = deps_.background,
            .flows = deps_.flows,
            .now = clockOf(deps_),
            .makePoller = deps_.makePoller ? deps_.makePoller : MeetingPollerPolling::factory(),
            .makeRealtime = deps_.makeRealtime,
            .callSilence = deps_.callSilence ? deps_.callSilence
                                             : std::function<ModelDependencies::CallSilence()>(
                                                   [] { return ModelDependencies::CallSilence{}; })},
        *pollingModel_);
    meetingPromptsModel_ = std::make_unique<ModelMeetingPrompts>(*this);
    meetingPrompts_ = MeetingPrompts::make(
        MeetingPrompts::Dependencies{.mainExecutor = deps_.mainExecutor,
                                     .background = deps_.background,
                                     .now = clockOf(deps_),
                                     .decisionsFile = [this] { return meetingDecisionsURL(); }},
        *meetingPromptsModel_);
    meetingsFeed_ = std::make_shared<MeetingsFeedMonitor>();
    signInCardModel_ = std::make_unique<ModelSignInCard>(*this);
    signInCard_ = std::make_shared<SignInCard>(
        SignInCard::Dependencies{
            .flows = deps_.flows,
            .dwell = deps_.signInDwell ? deps_.signInDwell : std::make_shared<DispatchHaloDelayScheduler>()},
        *signInCardModel_);
    firstRunModel_ = std::make_unique<ModelFirstRunOnboarding>(*this);
    firstRun_ = std::make_shared<FirstRunOnboarding>(
        FirstRunOnboarding::Dependencies{.mainExecutor = deps_.mainExecutor,
                                         .flows = deps_.flows,
                                         .defaults = deps_.defaults,
                                         .now = clockOf(deps_),
                                         .doneDwell = std::make_shared<DispatchHaloDelayScheduler>(),
                                         .openMenu =
                                             [this] {
                                                 if (hookInstalledOrLogged(
                                                         openMenuFromOnboarding,
                                                         "opening the status menu from onboarding"))
                                                     openMenuFromOnboarding();
                                             },
                                         .updateNoteVersion = deps_.updateNoteVersion},
        *firstRunModel_);
    loadSettingsCopies();
    keychainService_ = env_ ? env_->bundleIdentifier() : std::string(fallbackKeychainService);
    store_ = deps_.store ? deps_.store : std::make_shared<KeychainCredentialStore>(keychainService_, true);
    serverStackModel_ = std::make_unique<ModelServerStack>(*this);
    stack_ = std::make_shared<ServerStack>(
        ServerStack::Dependencies{.background = deps_.background,
                                  .flows = deps_.flows,
                                  .store = store_,
                                  .eventLog = eventLog_,
                                  .makeAPIClient = deps_.makeAPIClient,
                                  .makeRecordingSession = deps_.makeRecordingSession,
                                  .audioTransfer = deps_.audioTransfer,
                                  .realtimeConnect = deps_.realtimeConnect,
                                  .adoptBackgroundTransfers = deps_.adoptBackgroundTransfers,
                                  .defaults = deps_.defaults,
                                  .placeNotesReady = deps_.placeNotesReady,
                                  .withdrawNotification = deps_.withdrawNotification,
                                  .uploadsInFlight = deps_.uploadsInFlight},
        *serverStackModel_);
    pairingPublication_ = std::make_unique<ModelPairingPublication>(*this);
    credentials_ = std::make_shared<PairingCredentials>(
        PairingCredentials::Dependencies{.store = store_,
                                         .scheduleAfter = deps_.scheduleAfter,
                                         .makeTokenRefresher = deps_.makeTokenRefresher},
        *pairingPublication_);
    signOutModel_ = std::make_unique<ModelSignOut>(*this);
    signOut_ = std::make_shared<SignOutFlow>(
        SignOutFlow::Dependencies{
            .mainExecutor = deps_.mainExecutor,
            .flows = deps_.flows,
            .store = store_,
            .defaults = deps_.defaults,
            .now = deps_.now ? deps_.now
                             : std::function<Instant()>([] { return std::chrono::system_clock::now(); }),
            .presentAlert = deps_.presentSignOutAlert
                                ? deps_.presentSignOutAlert
                                : SignOutFlow::PresentAlert(MessageBoxSignOutAlert::run),
            .removeAvatars = deps_.removeAvatars ? deps_.removeAvatars : removeSharedAvatars},
        *signOutModel_);
    grantsModel_ = std::make_unique<ModelPermissionGrants>(*this);
    grants_ = std::make_shared<PermissionGrantsFlow>(
        PermissionGrantsFlow::Dependencies{.mainExecutor = deps_.mainExecutor,
                                           .background = deps_.background,
                                           .flows = deps_.flows,
                                           .eventLog = eventLog_,
                                           .inspector = deps_.permissions,
                                           .grants = deps_.permissionGrants,
                                           .systemAudioRequest = deps_.systemAudioRequest},
        *grantsModel_);
    if (env_) {
        pairing_ = deps_.pairing ? deps_.pairing : PKCEPairing::configured(*env_);
        pendingOrgId_ = env_->defaultOrgId();
    } else {
        pairing_ = deps_.pairing;
    }
    signInProgress_ = std::make_unique<ModelSignInProgress>(*this);
    signIn_ =
        std::make_shared<BrowserSignIn>(BrowserSignIn::Dependencies{.mainExecutor = deps_.mainExecutor,
                                                                    .background = deps_.background,
                                                                    .store = store_,
                                                                    .env = env_,
                                                                    .pairing = pairing_,
                                                                    .openPage = signInPageOpener(deps_),
                                                                    .scheduleAfter = deps_.scheduleAfter,
                                                                    .transport = deps_.registrationTransport,
                                                                    .deviceName = deps_.deviceName,
                                                                    .appVersion = deps_.appVersion},
                                        *signInProgress_);
    healthHooks_->install();
}

// The keyring's answers take round trips to the Secret Service and the paired stack opens the
// store: the launch does this once the status item shows, not while building the model.
void MenuBarModel::start() {
    if (started_)
        return;
    started_ = true;
    credentials_->refresh();
    startStackIfPaired();
}

// A sign-in finished before the start has brought the stack up already.
void MenuBarModel::startStackIfPaired() {
    if (isPaired_ && env_ && !stack_->recordingStore())
        stack_->startConsentAndCapture(*env_);
}

void MenuBarModel::refreshCredentialPresence() {
    credentials_->refresh();
}

// A grant switched on in the sound or notification settings shows once the user comes back.
void MenuBarModel::applicationBecameActive() {
    credentials_->becameActive();
    deps_.flows->refreshNotificationAuthorization();
    deps_.flows->refreshPermissionGrants();
}

void MenuBarModel::requestSignOutFromMenu() {
    signOut_->requestFromMenu();
}

void MenuBarModel::confirmSignOut() {
    signOut_->confirm();
}

void MenuBarModel::openPermissionSettingsFromHalo(HealthReason reason) {
    grants_->openSettings(reason);
}

void MenuBarModel::refreshPermissionGrants() {
    deps_.flows->refreshPermissionGrants();
}

bool MenuBarModel::reopenHaloConsentGate(const std::string& expecting) {
    return consentGate_->reopen(expecting);
}

void MenuBarModel::readPermissionGrants() {
    grants_->read();
}

void MenuBarModel::grantMicrophone() {
    grants_->grantMicrophone();
}

void MenuBarModel::grantSystemAudio(bool openSettingsWhenRefused) {
    grants_->grantSystemAudio(openSettingsWhenRefused);
}

void MenuBarModel::attachEventLogFile(std::shared_ptr<RuzoviredEventLog> file) {
    if (!file)
        return;
    eventLog_->attach(std::move(file));
    grants_->logGrants();
}

// Every notes-ready notice goes, pending or shown. Each question to the notification server blocks
// until it answers, so they are asked on a worker.
void MenuBarModel::withdrawNotesReadyNotifications() {
    if (const auto placer = notices().placer)
        deps_.background->post([placer] { withdrawNotesReady(*placer); });
}

void MenuBarModel::startNotifications(NotificationHooks hooks) {
    desktopNotices_->start(std::move(hooks));
}

void MenuBarModel::refreshNotificationAuthorization() {
    desktopNotices_->refreshAuthorization();
}

void MenuBarModel::grantNotifications() {
    desktopNotices_->grant();
}

void MenuBarModel::stopRecordingFromBothSilentNotice(std::optional<std::uint64_t> session) {
    desktopNotices_->stopFromBothSilentNotice(session);
}

void MenuBarModel::keepRecordingFromBothSilentNotice(std::optional<std::uint64_t> session) {
    desktopNotices_->keepFromBothSilentNotice(session);
}

void MenuBarModel::openOrvikWebApp(const std::string& path) {
    desktopNotices_->openWebApp(path);
}

void MenuBarModel::openRecordingsFromStuckNotice() {
    openSettingsPane(SettingsPane::meetings);
}

void MenuBarModel::dismissHaloStuckCard() {
    if (haloSurface_ && haloSurface_->get<HaloStuckRecording>())
        setHaloSurface(std::nullopt);
}

void MenuBarModel::retryStuckUploadFromHalo(const Uuid& recordingId) {
    dismissHaloStuckCard();
    QPointer<MenuBarModel> self(this);
    auto done = [self, recordingId](std::optional<std::string> refusal) {
        if (!self)
            return;
        self->recordedMeetings().refresh();
        if (refusal)
            modelPairingLog().info("halo: retry refused for " + recordingId.string() + " — " + *refusal);
    };
    deps_.flows->retryUpload(recordingId, std::move(done));
}

void MenuBarModel::healthStateDidChange(const RecordingHealthState& state) {
    healthHooks_->stateDidChange(state);
}

void MenuBarModel::levelsDidArrive(const ChannelLevelSnapshot& snapshot) {
    healthHooks_->levelsDidArrive(snapshot);
}

void MenuBarModel::announceSilentChannels(const RecordingHealthState& state) {
    healthHooks_->announceSilentChannels(state);
}

void MenuBarModel::announceBothSilence(const BothSilentEscalation& escalation) {
    healthHooks_->announceBothSilence(escalation);
}

void MenuBarModel::autoStopRunawayRecording() {
    healthHooks_->autoStopRunaway();
}

void MenuBarModel::syncExternalHealthReasons() {
    healthHooks_->syncExternalReasons();
}

void MenuBarModel::applyReason(HealthReason reason, bool present) {
    healthHooks_->applyReason(reason, present);
}

std::optional<RuzoviredIdentity> MenuBarModel::signedInIdentity() const {
    return store_ ? RuzoviredIdentity::load(*store_) : std::nullopt;
}

bool MenuBarModel::handleOpenURL(const std::string& url) {
    const auto parsed = Url::parse(url);
    const std::string scheme = parsed ? parsed->scheme() : std::string();
    const std::string host = parsed ? parsed->host() : std::string();
    modelPairingLog().notice("handleOpenURL: scheme=" + scheme + " host=" + host +
                             " pairing=" + (pairing_ ? "true" : "false"));
    // The scheme is compared as written: "ORVIK://…" is not ours.
    if (url.rfind("orvik:", 0) != 0)
        return false;
    if (!pairing_) {
        modelPairingLog().error("handleOpenURL: DROPPED — pairing is nil");
        return false;
    }
    postToMain([url](MenuBarModel& model) { model.deps_.flows->completePairing(url); });
    return true;
}

void MenuBarModel::setPaired(bool paired, bool residue) {
    publish(isPaired_, paired, &MenuBarModel::isPairedChanged);
    publish(hasResidualCredentials_, residue, &MenuBarModel::hasResidualCredentialsChanged);
}

MenuBarModel::~MenuBarModel() {
    // Nothing outlives the model that could call back into it: the poller and the signal end here.
    polling_.reset();
    consentGate_->stopPreRoll();
}

std::filesystem::path MenuBarModel::stateRoot() const {
    return folder_->stateRoot();
}

std::optional<MenuBarModel::Instant> MenuBarModel::classifyRecordedAt(
    const std::optional<std::string>& meetingId, Instant now) const {
    return classification_->recordedAt(meetingId, now);
}

void MenuBarModel::offerClassification(const std::string& externalId, const std::optional<Uuid>& itemId,
                                       std::optional<Instant> recordedAt, Instant stoppedAt) {
    classification_->offer(externalId, itemId, recordedAt, stoppedAt);
}

void MenuBarModel::retireMeetingOfDeletedRecording(const std::string& externalId, MenuBarModel* model,
                                                   Done done) {
    if (model) {
        model->classification_->retireMeetingOfDeletedRecording(externalId, std::move(done));
    } else if (done) {
        done();
    }
}

std::filesystem::path MenuBarModel::meetingDecisionsURL() const {
    if (deps_.supportDirOverride)
        return *deps_.supportDirOverride / "meeting-decisions.json";
    return MeetingDecisionStore::defaultFileURL();
}

bool MenuBarModel::isFinalized(const Uuid& itemId) const {
    return stops_->isFinalized(itemId);
}

RecordingStart& MenuBarModel::recordingStart() const {
    return *recordingStart_;
}

// The work is held by the stop flow the model owns, so it never runs once the model is gone.
void MenuBarModel::afterCaptureStops(std::function<void(MenuBarModel&)> work) {
    stops_->afterStops([this, work = std::move(work)] { work(*this); });
}

void MenuBarModel::reshapeRowsFromLastSnapshot() {
    if (const auto& poller = meetingPoller()) {
        const auto snapshot = poller->pollSnapshot();
        applyPoll(snapshot.meetings, snapshot.now, !killSwitchDisabled_);
        return;
    }
    updateArming(pollClockNow());
}

void MenuBarModel::unskipMeeting(const std::string& meetingExternalId) {
    decisions_->unskipMeeting(meetingExternalId);
}

ServerStack& MenuBarModel::serverStack() const {
    return *stack_;
}

void MenuBarModel::postToMain(std::function<void(MenuBarModel&)> work) {
    QPointer<MenuBarModel> self(this);
    deps_.mainExecutor->post([self, work = std::move(work)] {
        if (self)
            work(*self);
    });
}

void MenuBarModel::setState(MenuBarState value) {
    publish(state_, value, &MenuBarModel::stateChanged);
}
void MenuBarModel::setPanel(PanelState value) {
    publish(panel_, std::move(value), &MenuBarModel::panelChanged);
    syncHaloLive();
}
void MenuBarModel::setMeters(std::optional<VUMeterReadings> value) {
    publish(meters_, std::move(value), &MenuBarModel::metersChanged);
    syncHaloLive();
}
void MenuBarModel::setSignInPhase(SignInPhase value) {
    publish(signInPhase_, std::move(value), &MenuBarModel::signInPhaseChanged);
}
void MenuBarModel::setLastError(std::optional<std::string> value) {
    publish(lastError_, std::move(value), &MenuBarModel::lastErrorChanged);
}
void MenuBarModel::setSignOutConfirmShown(bool value) {
    publish(signOutConfirmShown_, value, &MenuBarModel::signOutConfirmShownChanged);
}
void MenuBarModel::setMeetings(MeetingListState value) {
    publish(meetings_, std::move(value), &MenuBarModel::meetingsChanged);
}
void MenuBarModel::setPromotedMeetingId(std::optional<std::string> value) {
    if (promotedMeetingId_ == value)
        return;
    haloCallSnapshot_->setPromoted(value);
    publish(promotedMeetingId_, std::move(value), &MenuBarModel::promotedMeetingIdChanged);
}
void MenuBarModel::setShowElapsed(bool value) {
    publish(showElapsed_, value, &MenuBarModel::showElapsedChanged);
}
void MenuBarModel::setStartingMeetingId(std::optional<std::string> value) {
    publish(startingMeetingId_, std::move(value), &MenuBarModel::startingMeetingIdChanged);
}
void MenuBarModel::setPendingAutoStopDeadline(std::optional<Instant> value) {
    publish(pendingAutoStopDeadline_, value, &MenuBarModel::pendingAutoStopDeadlineChanged);
}
void MenuBarModel::setPendingUploads(PendingUploadSummary value) {
    publish(pendingUploads_, std::move(value), &MenuBarModel::pendingUploadsChanged);
}
void MenuBarModel::setPendingClassification(std::shared_ptr<ClassifyCard> value) {
    publish(pendingClassification_, std::move(value), &MenuBarModel::pendingClassificationChanged);
}
void MenuBarModel::setHaloSurface(std::optional<HaloSurface> value) {
    std::optional<HaloSurface> previous = std::exchange(haloSurface_, std::move(value));
    surfaceChoice_->surfaceDidChange(previous, haloSurface_);
    unplannedCalls_->surfaceDidChange(haloSurface_);
    emit haloSurfaceChanged();
}
void MenuBarModel::setSignOutPendingCount(std::optional<int> value) {
    publish(signOutPendingCount_, value, &MenuBarModel::signOutPendingCountChanged);
}
void MenuBarModel::setSessionExpired(bool value) {
    publish(sessionExpired_, value, &MenuBarModel::sessionExpiredChanged);
}
// Made at the first notice: a model that never places one (a snapshot scene's) starts no thread.
Executor& MenuBarModel::noticeQueue() {
    if (!deps_.noticeQueue)
        deps_.noticeQueue = std::make_shared<SerialQueue>("notices");
    return *deps_.noticeQueue;
}

// An equal value still re-syncs the gate: the card may have been closed or replaced meanwhile.
void MenuBarModel::setPendingConsent(std::optional<RuzoviredMeeting> value) {
    publish(pendingConsent_, std::move(value), &MenuBarModel::pendingConsentChanged);
    consentGate_->pendingConsentChanged();
}
void MenuBarModel::setMicrophoneGranted(bool value) {
    publish(microphoneGranted_, value, &MenuBarModel::microphoneGrantedChanged);
}
void MenuBarModel::setSystemAudioGranted(bool value) {
    publish(systemAudioGranted_, value, &MenuBarModel::systemAudioGrantedChanged);
}
void MenuBarModel::setSystemAudioAuthorization(AudioCaptureAuthorization value) {
    publish(systemAudioAuthorization_, value, &MenuBarModel::systemAudioAuthorizationChanged);
}
void MenuBarModel::setNotificationsGranted(bool value) {
    publish(notificationsGranted_, value, &MenuBarModel::notificationsGrantedChanged);
}

SignInCard& MenuBarModel::signInCard() const {
    return *signInCard_;
}

FirstRunOnboarding& MenuBarModel::firstRunOnboarding() const {
    return *firstRun_;
}

void MenuBarModel::setUnsendableNotice(std::optional<LibraryRow> value) {
    publish(unsendableNotice_, std::move(value), &MenuBarModel::unsendableNoticeChanged);
}

RecordedMeetings& MenuBarModel::recordedMeetings() const {
    return *recordedMeetings_;
}

HaloModel& MenuBarModel::halo() const {
    return *halo_;
}

StatusMenuFlow& MenuBarModel::statusMenu() const {
    return *statusMenu_;
}

void MenuBarModel::openURL(const std::string& url) const {
    deps_.openURL(url);
}

void MenuBarModel::terminate() const {
    deps_.terminate();
}

void MenuBarModel::reopenHaloSignInCard() {
    signInCard_->reopen();
}

void MenuBarModel::showHaloStopCard() {
    if (!haloShowStopCard_) {
        modelPairingLog().notice("halo: no stop card without the Halo");
        return;
    }
    haloShowStopCard_();
}

void MenuBarModel::setRecordingSession(std::shared_ptr<CaptureSessionControl> session) {
    haloCallSnapshot_->setSession(session);
    if (session)
        installWriteFailureHook(*session);
    recordingSession_ = std::move(session);
    tellUpdaterWhetherRecording();
}

void MenuBarModel::setRecordingMeetingId(std::optional<std::string> value) {
    recordingMeetingId_ = std::move(value);
    tellUpdaterWhetherRecording();
}

void MenuBarModel::tellUpdaterWhetherRecording() const {
    if (const auto updater = Updater::shared())
        updater->recordingStateChanged(recordingMeetingId_ && recordingSession_ &&
                                       recordingSession_->isRunning());
}

void MenuBarModel::stopRecording(CaptureStopReason reason) {
    deps_.flows->stopRecording(reason);
}

void MenuBarModel::finishPendingAutoStop() {
    deps_.flows->finishPendingAutoStop();
}

void MenuBarModel::applyPoll(std::vector<RuzoviredMeeting> meetings, Instant now, bool recordingEnabled) {
    armingPass_->applyPoll(std::move(meetings), now, recordingEnabled);
}

void MenuBarModel::updateArming(Instant now, std::function<PreMeetingCheckResult()> check) {
    armingPass_->update(now, std::move(check));
}

ConsentDecisions& MenuBarModel::consentDecisions() {
    return armingPass_->consentDecisions();
}

MenuBarModel::Instant MenuBarModel::pollClockNow() const {
    return armingPass_->pollClockNow();
}

const std::shared_ptr<MeetingNotificationCoordinator>& MenuBarModel::notificationCoordinator() const {
    return meetingPrompts_->coordinator();
}

double MenuBarModel::pollClockSkew() const {
    return armingPass_->pollClockSkew();
}

void MenuBarModel::setPollClockSkew(double seconds) {
    armingPass_->setPollClockSkew(seconds);
}

const RuzoviredMeeting* MenuBarModel::polledMeeting(const std::string& meetingExternalId) const {
    const auto found = std::find_if(
        lastPolledMeetings_.begin(), lastPolledMeetings_.end(),
        [&](const RuzoviredMeeting& meeting) { return meeting.externalId == meetingExternalId; });
    return found == lastPolledMeetings_.end() ? nullptr : &*found;
}

// A stored skip counts as skipped even before the rows are shaped again.
std::optional<UpcomingMeetingRow> MenuBarModel::nextMeetingRow() const {
    auto& decisions = const_cast<MenuBarModel*>(this)->consentDecisions();
    const auto rows = meetings_.rows();
    const auto next = std::find_if(rows.begin(), rows.end(), [&decisions](const UpcomingMeetingRow& row) {
        if (row.isSkipped || row.isRecorded)
            return false;
        const auto decision = decisions.decision(row.meetingExternalId);
        return !decision || decision->outcome != ConsentOutcome::skip;
    });
    return next == rows.end() ? std::nullopt : std::optional(*next);
}

}  // namespace ruzovired
