/*
 * Assembles the working parts of a MenuBarModel from its dependencies, in one pass from top to
 * bottom. A flow usually comes with an adapter over the model, built just before it and handed to
 * it by reference, while both are owned by the parts. Optional dependencies are replaced by
 * defaults on the way, and a missing openURL or terminate throws. The order matters: flows, the
 * credential store and the pairing are copied into later parts, so each must be settled before its
 * first use. The health hooks are installed at the very end.
 */
#include "model/ModelComposition.h"

#include <stdexcept>
#include <string>

#include "auth/CachingCredentialStore.h"
#include "auth/KeychainCredentialStore.h"
#include "auth/PKCEPairing.h"
#include "halo/avatar/AvatarImageCache.h"
#include "halo/timing/DispatchHaloDelayScheduler.h"
#include "library/model/MeetingsFeedMonitor.h"
#include "model/ApplicationFlows.h"
#include "model/CentralModelFlows.h"
#include "model/MeetingPollerPolling.h"
#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "model/MessageBoxSignOutAlert.h"
#include "model/account/ModelPairingPublication.h"
#include "model/account/ModelSignOut.h"
#include "model/arming/ArmingPass.h"
#include "model/arming/MeetingNudge.h"
#include "model/arming/MeetingPrompts.h"
#include "model/arming/ModelArmedStarts.h"
#include "model/arming/ModelArmingPass.h"
#include "model/arming/ModelMeetingNudge.h"
#include "model/arming/ModelMeetingPrompts.h"
#include "model/autostop/ModelAutoStop.h"
#include "model/autostop/PulseCallEndWatcher.h"
#include "model/checklist/ModelChecklistSurface.h"
#include "model/classification/ModelClassificationServices.h"
#include "model/decisions/ModelMeetingDecisions.h"
#include "model/folder/ModelCapturePipeline.h"
#include "model/halo/HaloEntryPoints.h"
#include "model/halo/ModelRecordingPill.h"
#include "model/halo/ModelSurfaceChoice.h"
#include "model/halo/ModelUnplannedCalls.h"
#include "model/halo/PulseUnplannedCallDetector.h"
#include "model/halo/RecordingPill.h"
#include "model/health/ModelRecordingHealth.h"
#include "model/library/ModelRecordedMeetings.h"
#include "model/menu/ModelStatusMenu.h"
#include "model/notices/ModelDesktopNotices.h"
#include "model/onboarding/FirstRunOnboarding.h"
#include "model/onboarding/ModelFirstRunOnboarding.h"
#include "model/owed/ModelOwedRequests.h"
#include "model/polling/ModelMeetingPolling.h"
#include "model/polling/ModelPollOutcomes.h"
#include "model/recording/ConsentGate.h"
#include "model/recording/ModelConsentGate.h"
#include "model/recording/ModelPermissionGrants.h"
#include "model/recording/ModelRecordingStart.h"
#include "model/recording/PermissionGrantsFlow.h"
#include "model/recording/RecordingStart.h"
#include "model/reminders/ModelReminderInputs.h"
#include "model/services/ModelServerStack.h"
#include "model/services/ServerStack.h"
#include "model/signin/ModelSignInCard.h"
#include "model/signin/ModelSignInProgress.h"
#include "model/signin/SignInCard.h"
#include "model/stopping/ModelRecordingStop.h"
#include "model/uploads/ModelUploadServices.h"
#include "storage/FolderMoves.h"
#include "support/Executor.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {

namespace {

// Used as the keyring service name only when there is no environment to supply a bundle
// identifier.
constexpr std::string_view fallbackKeychainService = "ai.brenvale.ruzovired";

// The menu's Open and Quit go through these; a model built without one could only drop the click.
template <typename Hook>
void requireDependency(const Hook& hook, std::string_view name) {
    // An empty std::function or null pointer counts as missing. The name goes into the message, as
    // in "MenuBarModel needs openURL".
    if (!hook)
        throw std::invalid_argument("MenuBarModel needs " + std::string(name));
}

// An opener that cannot tell whether a browser opened is the plain one, unwatched.
BrowserSignIn::OpenPage watchedPageOpener(const ModelDependencies& deps) {
    if (deps.openWatchedURL)
        return deps.openWatchedURL;
    // The second argument is ignored, so the caller hears nothing through that callback. openURL
    // is captured by value, so the opener does not depend on the lifetime of deps.
    return [openURL = deps.openURL](const std::string& url, const std::function<void()>&) { openURL(url); };
}

// The next user's avatar must not be drawn from the last one's files.
void removeSharedAvatars() {
    AvatarImageCache::shared().removeAll();
}

// Without a clock of the dependencies' own, the system's.
std::function<MenuBarModel::Instant()> clockOf(const ModelDependencies& deps) {
    // The clock is returned by value, so each flow keeps its own copy and none refers back to the
    // dependencies.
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
        // Turns a point in time into a delay in seconds, measured when the timer is set. For a
        // start at 10:05:00 requested at 10:03:30 the delay is 90.0; for a start 30 seconds in the
        // past it is -30.0, which is passed on unchanged.
        return [after = deps.scheduleAfter, now = clockOf(deps)](MenuBarModel::Instant at,
                                                                 std::function<void()> action) {
            return after(std::chrono::duration<double>(at - now()).count(), std::move(action));
        };
    }
    // The action is discarded and the returned function is empty. Calling an empty std::function
    // throws, so whoever keeps the result has to test it first.
    return [](MenuBarModel::Instant, std::function<void()>) { return std::function<void()>(); };
}

// The steady clock does not jump when the system time is set. Its starting point is unspecified,
// so only differences between two readings mean anything.
double steadyUptimeSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Without a probe the disk is reported as unknown, not as full or as having some invented amount
// of space.
DiskInput unknownDisk(const std::filesystem::path&) {
    return DiskInput::unknown();
}

// The grants here have no undecided state, so the microphone is never asked for ahead.
bool neverUndecided() {
    return false;
}

// The callback runs before this function returns, so the caller must be ready for the answer while
// it is still asking.
void answerNotGranted(const std::function<void(bool granted)>& answered) {
    answered(false);
}

std::optional<Url> webApplicationBase(const std::optional<AppEnvironment>& env) {
    // Without an environment there is no base address, and the empty optional is passed on as it
    // is.
    return env ? std::optional(env->apiBaseURL()) : std::nullopt;
}

}  // namespace

// Meant to run once for a model, before its parts are used. The adapters and several lambdas keep
// a reference to the model, so it must outlive the flows built here.
void ModelComposition::compose(MenuBarModel& model, ModelDependencies dependencies) {
    auto& slot = ModelInternals::partsSlot(model);
    // The dependencies are moved into the parts, so everything below reads parts.deps_ and not the
    // parameter. The slot is filled before the first adapter is made, since code that reaches the
    // parts through the model needs them in place.
    slot = std::make_unique<ModelInternals::Parts>(model, std::move(dependencies));
    ModelInternals::Parts& parts = *slot;
    // Both are checked before any flow is built, so a missing one shows at composition and not at
    // the user's first click.
    requireDependency(parts.deps_.openURL, "openURL");
    requireDependency(parts.deps_.terminate, "terminate");
    // Without operations of the dependencies' own (a test's stand-in), the flows call the model's.
    if (!parts.deps_.flows)
        parts.deps_.flows = std::make_shared<ApplicationFlows>(model);
    // The adapter comes first because the pill is constructed from it. Only the dereferenced
    // object is passed, so ownership stays with the parts; the pairs below follow the same
    // pattern.
    parts.recordingPillModel_ = std::make_unique<ModelRecordingPill>(model);
    parts.recordingPill_ = std::make_unique<RecordingPill>(*parts.recordingPillModel_);
    parts.surfaceChoiceModel_ = std::make_unique<ModelSurfaceChoice>(model);
    // The event log comes with the parts, and the same one is handed to the other flows that write
    // events.
    parts.surfaceChoice_ = std::make_shared<SurfaceChoice>(
        SurfaceChoice::Dependencies{.eventLog = parts.eventLog_, .defaults = parts.deps_.defaults},
        *parts.surfaceChoiceModel_);
    parts.consentGateModel_ = std::make_unique<ModelConsentGate>(model);
    parts.consentGate_ = std::make_shared<ConsentGate>(
        ConsentGate::Dependencies{.mainExecutor = parts.deps_.mainExecutor,
                                  .now = clockOf(parts.deps_),
                                  .scheduleRepeating = parts.deps_.scheduleRepeating},
        *parts.consentGateModel_);
    parts.unplannedCallModel_ = std::make_unique<ModelUnplannedCalls>(model);
    // The call snapshot is the one the recordings folder flow also gets further down, so both look
    // at the same state. Without a detector factory among the dependencies, the PulseAudio one is
    // used.
    parts.unplannedCalls_ = std::make_shared<UnplannedCalls>(
        UnplannedCalls::Dependencies{
            .mainExecutor = parts.deps_.mainExecutor,
            .eventLog = parts.eventLog_,
            .callSnapshot = parts.haloCallSnapshot_,
            .now = clockOf(parts.deps_),
            .defaults = parts.deps_.defaults,
            .makeDetector = parts.deps_.makeUnplannedCallDetector
                                ? parts.deps_.makeUnplannedCallDetector
                                : UnplannedCalls::MakeDetector(makePulseUnplannedCallDetector)},
        *parts.unplannedCallModel_);
    // Through this adapter the folder flow can stop the pipeline and rebuild it around a folder
    // change, without knowing the model itself.
    parts.capturePipeline_ = std::make_unique<ModelCapturePipeline>(model);
    parts.folder_ = std::make_shared<RecordingsFolderFlow>(
        RecordingsFolderFlow::Dependencies{.supportDirOverride = parts.deps_.supportDirOverride,
                                           .defaults = parts.deps_.defaults,
                                           .probe = parts.deps_.recordingsFolderProbe,
                                           .mainExecutor = parts.deps_.mainExecutor,
                                           .background = parts.deps_.background,
                                           .eventLog = parts.eventLog_,
                                           .callSnapshot = parts.haloCallSnapshot_,
                                           .moves = FolderMoves::make()},
        *parts.capturePipeline_);
    parts.reminderInputs_ = std::make_unique<ModelReminderInputs>(model);
    parts.reminders_ = std::make_shared<PreMeetingReminders>(parts.deps_.mainExecutor, parts.deps_.background,
                                                             *parts.reminderInputs_);
    parts.checklistSurface_ = std::make_unique<ModelChecklistSurface>(model);
    parts.checklist_ = std::make_shared<ChecklistItems>(parts.deps_.mainExecutor, parts.deps_.background,
                                                        *parts.checklistSurface_);
    parts.recordedMeetingsModel_ = std::make_unique<ModelRecordedMeetings>(model);
    // Library rows come from the given source if there is one, otherwise from the snapshot reader
    // of RecordedMeetings.
    parts.recordedMeetings_ = std::make_unique<RecordedMeetings>(
        RecordedMeetings::Dependencies{
            .now = clockOf(parts.deps_),
            .defaults = parts.deps_.defaults,
            .libraryRows = parts.deps_.libraryRows
                               ? parts.deps_.libraryRows
                               : RecordedMeetings::LibraryRows(RecordedMeetings::snapshotRows)},
        *parts.recordedMeetingsModel_);
    // The halo entry points live in a slot of their own outside the parts. They have to exist
    // before the status menu, which is given a reference to them.
    auto& halo = ModelInternals::haloSlot(model);
    halo = std::make_unique<HaloEntryPoints>(model);
    parts.statusMenuModel_ = std::make_unique<ModelStatusMenu>(model);
    // The defaults spare the flow from testing for empty functions: the updater function can
    // always be called but may answer null, and the consent card counts as able to show.
    parts.statusMenu_ = std::make_shared<StatusMenuFlow>(
        StatusMenuFlow::Dependencies{
            .mainExecutor = parts.deps_.mainExecutor,
            .background = parts.deps_.background,
            .now = clockOf(parts.deps_),
            .updater = parts.deps_.updater ? parts.deps_.updater
                                           : std::function<std::shared_ptr<SoftwareUpdating>()>(
                                                 [] { return std::shared_ptr<SoftwareUpdating>(); }),
            .sections = parts.deps_.menuSections ? parts.deps_.menuSections : HaloMenuMeetings::build(),
            .consentGateCardCanShow = parts.deps_.consentGateCardCanShow
                                          ? parts.deps_.consentGateCardCanShow
                                          : std::function<bool()>([] { return true; })},
        *parts.statusMenuModel_, *halo);
    parts.uploadServices_ = std::make_unique<ModelUploadServices>(model);
    parts.uploadRetry_ = std::make_shared<UploadRetry>(parts.deps_.mainExecutor, parts.deps_.background,
                                                       clockOf(parts.deps_), *parts.uploadServices_);
    // This adapter takes the flows as well as the model, one reason why the fallback for them is
    // settled at the top.
    parts.classificationServices_ = std::make_unique<ModelClassificationServices>(model, parts.deps_.flows);
    parts.classification_ = std::make_shared<AdhocClassification>(
        parts.deps_.mainExecutor, clockOf(parts.deps_), *parts.classificationServices_);
    parts.stopModel_ = std::make_unique<ModelRecordingStop>(model);
    parts.stops_ = std::make_shared<RecordingStopFlow>(
        RecordingStopFlow::Dependencies{.mainExecutor = parts.deps_.mainExecutor,
                                        .background = parts.deps_.background,
                                        .now = parts.deps_.now,
                                        .healthRuntime = parts.deps_.healthRuntime},
        *parts.stopModel_);
    parts.recordingStartModel_ = std::make_unique<ModelRecordingStart>(model);
    // Without a version check among the dependencies the client is never held to be too old here,
    // so that check does not block a start.
    parts.recordingStart_ = std::make_shared<RecordingStart>(
        RecordingStart::Dependencies{
            .mainExecutor = parts.deps_.mainExecutor,
            .background = parts.deps_.background,
            .flows = parts.deps_.flows,
            .now = clockOf(parts.deps_),
            .clientTooOld = parts.deps_.clientTooOld ? parts.deps_.clientTooOld
                                                     : std::function<bool()>([] { return false; }),
            // The notices' own placing once they start; the flow is the model's, so the model outlives it.
            .placeRefusedNotice =
                parts.deps_.placeRecordingRefusedNotice
                    ? parts.deps_.placeRecordingRefusedNotice
                    : RecordingStart::PlaceRefusedNotice([&model](const std::string& sentence) {
                          // The desktop notices are built further down, so they are looked up when
                          // a notice is due and not captured now. Composition must therefore have
                          // got past them before this can be called.
                          const auto& place =
                              ModelInternals::of(model).desktopNotices_->hooks().placeRecordingRefusedNotice;
                          // A hook that is not installed yet is logged and nothing is posted. The
                          // task captures its own copy of the hook and the sentence, so it does
                          // not depend on the notices' hooks staying unchanged until it runs.
                          if (hookInstalledOrLogged(place, "the recording-refused notice"))
                              ModelInternals::of(model).deps_.background->post(
                                  [place, sentence] { place(sentence); });
                      })},
        *parts.recordingStartModel_);
    parts.owedModel_ = std::make_unique<ModelOwedRequests>(model);
    parts.owed_ =
        std::make_shared<OwedRequests>(OwedRequests::Dependencies{.mainExecutor = parts.deps_.mainExecutor,
                                                                  .background = parts.deps_.background,
                                                                  .now = parts.deps_.now},
                                       *parts.owedModel_);
    parts.decisionsModel_ = std::make_unique<ModelMeetingDecisions>(model);
    parts.decisions_ = std::make_shared<MeetingDecisions>(
        MeetingDecisions::Dependencies{
            .mainExecutor = parts.deps_.mainExecutor, .flows = parts.deps_.flows, .now = parts.deps_.now},
        *parts.decisionsModel_);
    parts.autoStopModel_ = std::make_unique<ModelAutoStop>(model);
    // The end of a call is watched through PulseAudio unless the dependencies bring their own
    // watcher factory.
    parts.autoStop_ = std::make_shared<AutoStopFlow>(
        AutoStopFlow::Dependencies{
            .mainExecutor = parts.deps_.mainExecutor,
            .background = parts.deps_.background,
            .now = parts.deps_.now,
            .flows = parts.deps_.flows,
            .scheduleAfter = parts.deps_.scheduleAfter,
            .healthRuntime = parts.deps_.healthRuntime,
            .makeCallEndWatcher = parts.deps_.makeCallEndWatcher
                                      ? parts.deps_.makeCallEndWatcher
                                      : AutoStopFlow::MakeCallEndWatcher(makePulseCallEndWatcher)},
        *parts.autoStopModel_);
    parts.desktopNoticesModel_ = std::make_unique<ModelDesktopNotices>(model);
    // The opener and the web base are fixed at this point. The base is taken from the environment
    // the parts hold now, and is empty without one.
    parts.desktopNotices_ = std::make_shared<DesktopNotices>(
        DesktopNotices::Dependencies{.mainExecutor = parts.deps_.mainExecutor,
                                     .background = parts.deps_.background,
                                     .flows = parts.deps_.flows,
                                     .eventLog = parts.eventLog_,
                                     .healthRuntime = parts.deps_.healthRuntime,
                                     .now = clockOf(parts.deps_),
                                     .openURL = watchedPageOpener(parts.deps_),
                                     .webBase = webApplicationBase(parts.env_)},
        *parts.desktopNoticesModel_);
    parts.recordingHealthModel_ = std::make_unique<ModelRecordingHealth>(model);
    // Uptime falls back to the steady clock, which suits measuring how long something has lasted.
    // The hooks are only created here; install is called on the last line.
    parts.healthHooks_ = std::make_shared<RecordingHealthHooks>(
        RecordingHealthHooks::Dependencies{
            .mainExecutor = parts.deps_.mainExecutor,
            .background = parts.deps_.background,
            .flows = parts.deps_.flows,
            .eventLog = parts.eventLog_,
            .healthRuntime = parts.deps_.healthRuntime,
            .uptimeSeconds = parts.deps_.uptimeSeconds ? parts.deps_.uptimeSeconds : steadyUptimeSeconds},
        *parts.recordingHealthModel_);
    parts.armedStartModel_ = std::make_unique<ModelArmedStarts>(model);
    // The flow's clock and the delay worked out in armedStartTimer both come from clockOf, so
    // without a scheduleAt the two agree on what time it is.
    parts.armedStarts_ = std::make_shared<ArmedStarts>(
        ArmedStarts::Dependencies{.now = clockOf(parts.deps_), .scheduleAt = armedStartTimer(parts.deps_)},
        *parts.armedStartModel_);
    // Stays null without a health runtime, so code that uses it has to test for that.
    if (parts.deps_.healthRuntime)
        parts.armedHealth_ = std::make_unique<ArmedHealth>(parts.deps_.healthRuntime);
    parts.armingPassModel_ = std::make_unique<ModelArmingPass>(model);
    // With none of the three given, the disk is unknown, the microphone decision is never pending,
    // and a request for the microphone is answered at once with "not granted".
    parts.armingPass_ = std::make_shared<ArmingPass>(
        ArmingPass::Dependencies{
            .mainExecutor = parts.deps_.mainExecutor,
            .now = clockOf(parts.deps_),
            .diskProbe = parts.deps_.diskProbe ? parts.deps_.diskProbe : unknownDisk,
            .micDecisionPending =
                parts.deps_.micDecisionPending ? parts.deps_.micDecisionPending : neverUndecided,
            .requestMicrophone =
                parts.deps_.requestMicrophone ? parts.deps_.requestMicrophone : answerNotGranted},
        *parts.armingPassModel_);
    parts.meetingNudgeModel_ = std::make_unique<ModelMeetingNudge>(model);
    // The nudge takes nothing but its adapter, so whatever it needs to know it gets from the
    // model.
    parts.meetingNudge_ = std::make_unique<MeetingNudge>(*parts.meetingNudgeModel_);
    parts.pollOutcomeModel_ = std::make_unique<ModelPollOutcomes>(model);
    parts.pollOutcomes_ = std::make_shared<PollOutcomes>(
        PollOutcomes::Dependencies{.background = parts.deps_.background, .now = clockOf(parts.deps_)},
        *parts.pollOutcomeModel_);
    parts.pollingModel_ = std::make_unique<ModelMeetingPolling>(model);
    // makeRealtime has no default and is passed on even when empty, while the poller factory and
    // the call silence are filled in. The default silence is a default-constructed value made at
    // each call.
    parts.polling_ = std::make_shared<MeetingPollingFlow>(
        MeetingPollingFlow::Dependencies{
            .mainExecutor = parts.deps_.mainExecutor,
            .background = parts.deps_.background,
            .flows = parts.deps_.flows,
            .now = clockOf(parts.deps_),
            .makePoller = parts.deps_.makePoller ? parts.deps_.makePoller : MeetingPollerPolling::factory(),
            .makeRealtime = parts.deps_.makeRealtime,
            .callSilence = parts.deps_.callSilence ? parts.deps_.callSilence
                                                   : std::function<ModelDependencies::CallSilence()>(
                                                         [] { return ModelDependencies::CallSilence{}; })},
        *parts.pollingModel_);
    parts.meetingPromptsModel_ = std::make_unique<ModelMeetingPrompts>(model);
    // The prompts are made through their own factory. The decisions file is asked of the model at
    // each use, so a changed location is followed and not frozen at composition.
    parts.meetingPrompts_ = MeetingPrompts::make(
        MeetingPrompts::Dependencies{.mainExecutor = parts.deps_.mainExecutor,
                                     .background = parts.deps_.background,
                                     .now = clockOf(parts.deps_),
                                     .decisionsFile = [&model] { return model.meetingDecisionsURL(); }},
        *parts.meetingPromptsModel_);
    // Needs neither an adapter nor dependencies, so its place in the order is free as far as this
    // function goes.
    parts.meetingsFeed_ = std::make_shared<MeetingsFeedMonitor>();
    parts.signInCardModel_ = std::make_unique<ModelSignInCard>(model);
    // The dwell can be supplied from outside, which lets a test control how long the card stays.
    // Otherwise this flow gets a scheduler of its own, shared with nothing else.
    parts.signInCard_ = std::make_shared<SignInCard>(
        SignInCard::Dependencies{.flows = parts.deps_.flows,
                                 .dwell = parts.deps_.signInDwell
                                              ? parts.deps_.signInDwell
                                              : std::make_shared<DispatchHaloDelayScheduler>()},
        *parts.signInCardModel_);
    parts.firstRunModel_ = std::make_unique<ModelFirstRunOnboarding>(model);
    // Opening the menu only emits the model's signal; with nothing connected to it, nothing
    // happens. The dwell after finishing always uses a separate scheduler here, even when
    // signInDwell is supplied.
    parts.firstRun_ = std::make_shared<FirstRunOnboarding>(
        FirstRunOnboarding::Dependencies{.mainExecutor = parts.deps_.mainExecutor,
                                         .flows = parts.deps_.flows,
                                         .defaults = parts.deps_.defaults,
                                         .now = clockOf(parts.deps_),
                                         .doneDwell = std::make_shared<DispatchHaloDelayScheduler>(),
                                         .openMenu = [&model] { emit model.statusMenuRequested(); },
                                         .updateNoteVersion = parts.deps_.updateNoteVersion},
        *parts.firstRunModel_);
    parts.loadSettingsCopies();
    // Must be set before the store below, which passes it to the keyring store.
    parts.keychainService_ =
        parts.env_ ? parts.env_->bundleIdentifier() : std::string(fallbackKeychainService);
    // Every request reads its credentials: from the keyring only the first time in this process,
    // so an idle poll no longer wakes the session bus a dozen times. The checks that a write or a
    // wipe took still ask the keyring itself.
    parts.store_ = parts.deps_.store
                       ? parts.deps_.store
                       : std::make_shared<CachingCredentialStore>(std::make_shared<KeychainCredentialStore>(
                             parts.keychainService_, true, parts.deps_.keyring));
    parts.serverStackModel_ = std::make_unique<ModelServerStack>(model);
    // The factories and transfer hooks are handed on without defaults, so the stack has to cope
    // with those that are empty.
    parts.stack_ = std::make_shared<ServerStack>(
        ServerStack::Dependencies{.background = parts.deps_.background,
                                  .flows = parts.deps_.flows,
                                  .store = parts.store_,
                                  .eventLog = parts.eventLog_,
                                  .makeAPIClient = parts.deps_.makeAPIClient,
                                  .makeRecordingSession = parts.deps_.makeRecordingSession,
                                  .audioTransfer = parts.deps_.audioTransfer,
                                  .realtimeConnect = parts.deps_.realtimeConnect,
                                  .adoptBackgroundTransfers = parts.deps_.adoptBackgroundTransfers,
                                  .defaults = parts.deps_.defaults,
                                  .placeNotesReady = parts.deps_.placeNotesReady,
                                  .withdrawNotification = parts.deps_.withdrawNotification,
                                  .uploadsInFlight = parts.deps_.uploadsInFlight},
        *parts.serverStackModel_);
    parts.pairingPublication_ = std::make_unique<ModelPairingPublication>(model);
    // Works on the store chosen above and not on deps_.store, which may be null.
    parts.credentials_ = std::make_shared<PairingCredentials>(
        PairingCredentials::Dependencies{.store = parts.store_,
                                         .eventLog = parts.eventLog_,
                                         .scheduleAfter = parts.deps_.scheduleAfter,
                                         .makeTokenRefresher = parts.deps_.makeTokenRefresher},
        *parts.pairingPublication_);
    parts.signOutModel_ = std::make_unique<ModelSignOut>(model);
    // The default alert blocks in its own event loop until the user answers, so other main-thread
    // events can run while the question is open. Without a remover among the dependencies, the
    // shared avatar cache is emptied.
    parts.signOut_ = std::make_shared<SignOutFlow>(
        SignOutFlow::Dependencies{
            .mainExecutor = parts.deps_.mainExecutor,
            .flows = parts.deps_.flows,
            .store = parts.store_,
            .defaults = parts.deps_.defaults,
            .now = clockOf(parts.deps_),
            .presentAlert = parts.deps_.presentSignOutAlert
                                ? parts.deps_.presentSignOutAlert
                                : SignOutFlow::PresentAlert(MessageBoxSignOutAlert::run),
            .removeAvatars = parts.deps_.removeAvatars ? parts.deps_.removeAvatars : removeSharedAvatars},
        *parts.signOutModel_);
    parts.grantsModel_ = std::make_unique<ModelPermissionGrants>(model);
    parts.grants_ = std::make_shared<PermissionGrantsFlow>(
        PermissionGrantsFlow::Dependencies{.mainExecutor = parts.deps_.mainExecutor,
                                           .background = parts.deps_.background,
                                           .flows = parts.deps_.flows,
                                           .eventLog = parts.eventLog_,
                                           .inspector = parts.deps_.permissions,
                                           .grants = parts.deps_.permissionGrants,
                                           .systemAudioRequest = parts.deps_.systemAudioRequest},
        *parts.grantsModel_);
    // A pairing from the dependencies wins in both branches. The PKCE one needs an environment to
    // be configured, so without either the member stays null.
    if (parts.env_) {
        parts.pairing_ = parts.deps_.pairing ? parts.deps_.pairing : PKCEPairing::configured(*parts.env_);
    } else {
        parts.pairing_ = parts.deps_.pairing;
    }
    parts.signInProgress_ = std::make_unique<ModelSignInProgress>(model);
    // Takes copies of the environment and the pairing, which is why both are settled before this
    // point. The page opener accepts a callback even when only the plain openURL was given.
    parts.signIn_ = std::make_shared<BrowserSignIn>(
        BrowserSignIn::Dependencies{.mainExecutor = parts.deps_.mainExecutor,
                                    .background = parts.deps_.background,
                                    .store = parts.store_,
                                    .env = parts.env_,
                                    .pairing = parts.pairing_,
                                    .openPage = watchedPageOpener(parts.deps_),
                                    .scheduleAfter = parts.deps_.scheduleAfter,
                                    .transport = parts.deps_.registrationTransport,
                                    .deviceName = parts.deps_.deviceName,
                                    .appVersion = parts.deps_.appVersion},
        *parts.signInProgress_);
    // Comes last, so that every part built above exists by the time a health hook can fire.
    parts.healthHooks_->install();
}

}  // namespace ruzovired
