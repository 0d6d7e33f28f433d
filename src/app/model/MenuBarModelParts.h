#pragma once

#include <QPointer>
#include <functional>
#include <map>
#include <set>

#include "auth/PKCEPairing.h"
#include "auth/PairingIdentity.h"
#include "capture/WriteStopReason.h"
#include "consent/KillSwitchMirror.h"
#include "consent/KillSwitchState.h"
#include "diagnostics/EventLogRelay.h"
#include "halo/HaloModel.h"
#include "health/BothSilentEscalation.h"
#include "health/ChannelLevelSnapshot.h"
#include "health/PreMeetingCheckResult.h"
#include "health/PreMeetingInputs.h"
#include "health/PreMeetingReminder.h"
#include "health/SilentChannelAlert.h"
#include "health/SilentChannelAlerter.h"
#include "health/VUMeterModel.h"
#include "meetings/MeetingPoller.h"
#include "model/HaloCallDetectionSnapshot.h"
#include "model/MenuBarModel.h"
#include "model/ModelFlowMap.h"
#include "model/SignOutAlert.h"
#include "model/account/PairingCredentials.h"
#include "model/account/SignOutFlow.h"
#include "model/arming/ArmedHealth.h"
#include "model/arming/ArmedStarts.h"
#include "model/autostop/AutoStopFlow.h"
#include "model/checklist/ChecklistItems.h"
#include "model/classification/AdhocClassification.h"
#include "model/decisions/ConsentDecisions.h"
#include "model/decisions/MeetingDecisions.h"
#include "model/folder/RecordingsFolderFlow.h"
#include "model/halo/SurfaceChoice.h"
#include "model/halo/UnplannedCalls.h"
#include "model/health/RecordingHealthHooks.h"
#include "model/menu/StatusMenuFlow.h"
#include "model/notices/DesktopNotices.h"
#include "model/notices/NotificationHooks.h"
#include "model/owed/OwedRequests.h"
#include "model/polling/MeetingPollingFlow.h"
#include "model/polling/PollOutcomes.h"
#include "model/reminders/PreMeetingReminders.h"
#include "model/signin/BrowserSignIn.h"
#include "model/stopping/RecordingStopFlow.h"
#include "model/uploads/StuckUploadNotices.h"
#include "model/uploads/UploadRetry.h"
#include "notifications/rows/UpcomingMeetingRow.h"
#include "settings/AutoStopReason.h"
#include "storage/RecordingStore.h"
#include "storage/RecordingsFolder.h"
#include "transcripts/RevocationSyncLoop.h"

namespace ruzovired {

class PermissionGrantsFlow;
class ModelArmedStarts;
class ModelArmingPass;
class ModelMeetingNudge;
class ModelMeetingPrompts;
class ModelAutoStop;
class ModelCapturePipeline;
class ModelChecklistSurface;
class ModelDesktopNotices;
class ModelRecordingHealth;
class ModelMeetingDecisions;
class ModelMeetingPolling;
class ModelOwedRequests;
class ModelPairingPublication;
class ModelConsentGate;
class ModelPermissionGrants;
class ModelPollOutcomes;
class ModelRecordedMeetings;
class ModelStatusMenu;
class ModelSignOut;
class ModelSignInProgress;
class ModelSignInCard;
class ModelFirstRunOnboarding;
class ModelClassificationServices;
class ModelRecordingStop;
class ModelRecordingStart;
class ModelRecordingPill;
class ModelReminderInputs;
class ModelUploadServices;
class ModelServerStack;
class ModelSurfaceChoice;
class ModelUnplannedCalls;

// Sets a published field of the model and emits its change signal; an equal value changes nothing.
template <typename T>
void publish(MenuBarModel& model, T& field, T value, void (MenuBarModel::*changed)()) {
    if (field == value)
        return;
    field = std::move(value);
    emit(model.*changed)();
}

// What the central model owns: its dependencies, its published fields and every flow with the view
// of the model it reads, each view declared before its flow so that it outlives the flow. Built with
// the model on the main thread and torn down with it, members in reverse order; only the model's own
// files and its adapters reach it.
struct MenuBarModel::Parts {
    using Instant = MenuBarModel::Instant;

    Parts(const MenuBarModel& model, ModelDependencies dependencies);

    // Publishes whether the computer is paired and whether credentials are left over.
    void setPaired(MenuBarModel& model, bool paired, bool residue);
    // A sign-in finished before the start has brought the stack up already.
    void startStackIfPaired();
    // The preferences the flows consult are copied once at construction and again after every
    // change the Settings save.
    void loadSettingsCopies();
    // Where the reminder and stuck-upload notices are placed and withdrawn, in the order asked.
    Executor& noticeQueue();
    // The first meeting of the list that is neither skipped (marked or by a stored answer) nor
    // recorded.
    std::optional<UpcomingMeetingRow> nextMeetingRow() const;
    // The meeting of the last poll with that id; null when it has none.
    const RuzoviredMeeting* polledMeeting(const std::string& meetingExternalId) const;

    ModelDependencies deps_;
    // Reads the flows below as they stand.
    ModelFlowMap flowMap_;
    std::shared_ptr<EventLogRelay> eventLog_ = std::make_shared<EventLogRelay>();
    std::optional<AppEnvironment> env_;
    std::string keychainService_;
    std::shared_ptr<CredentialStore> store_;
    std::shared_ptr<PKCEPairing> pairing_;

    // Published.
    MenuBarState state_ = MenuBarState::idle;
    std::optional<VUMeterReadings> meters_;
    SignInPhase signInPhase_;
    bool isPaired_ = false;
    bool started_ = false;
    std::optional<std::string> lastError_;
    bool signOutConfirmShown_ = false;
    MeetingListState meetings_ = MeetingListState::notCheckedYet();
    std::optional<std::string> promotedMeetingId_;
    bool showElapsed_ = true;
    std::optional<std::string> startingMeetingId_;
    bool hasResidualCredentials_ = false;
    std::optional<Instant> pendingAutoStopDeadline_;
    PendingUploadSummary pendingUploads_;
    std::shared_ptr<ClassifyCard> pendingClassification_;
    std::optional<int> signOutPendingCount_;
    bool sessionExpired_ = false;
    std::optional<RuzoviredMeeting> pendingConsent_;
    bool microphoneGranted_ = false;
    bool systemAudioGranted_ = false;
    AudioCaptureAuthorization systemAudioAuthorization_ = AudioCaptureAuthorization::unknown;
    bool notificationsGranted_ = false;

    std::shared_ptr<MeetingsFeedMonitor> meetingsFeed_;

    // The pill's view of the model, declared first so that it outlives the flow; both early, so that
    // the pill's live values outlast every flow that sets the panel or the meters.
    std::unique_ptr<ModelRecordingPill> recordingPillModel_;
    std::unique_ptr<RecordingPill> recordingPill_;

    // The notices' view of the model, declared first so that it outlives the flow.
    std::unique_ptr<ModelDesktopNotices> desktopNoticesModel_;
    std::shared_ptr<DesktopNotices> desktopNotices_;
    // The health hooks' view of the model, declared first so that it outlives the flow.
    std::unique_ptr<ModelRecordingHealth> recordingHealthModel_;
    std::shared_ptr<RecordingHealthHooks> healthHooks_;
    // The keyring's and the sign-out's views of the model, declared first so that they outlive the
    // flows.
    std::unique_ptr<ModelPairingPublication> pairingPublication_;
    std::unique_ptr<ModelSignOut> signOutModel_;
    std::shared_ptr<PairingCredentials> credentials_;
    std::shared_ptr<SignOutFlow> signOut_;
    // The grants flow's view of the model, declared first so that it outlives the flow.
    std::unique_ptr<ModelPermissionGrants> grantsModel_;
    std::shared_ptr<PermissionGrantsFlow> grants_;

    // The stack.
    std::shared_ptr<HaloCallDetectionSnapshot> haloCallSnapshot_ =
        std::make_shared<HaloCallDetectionSnapshot>();
    // The surface choice's view of the model, declared first so that it outlives the flow.
    std::unique_ptr<ModelSurfaceChoice> surfaceChoiceModel_;
    std::shared_ptr<SurfaceChoice> surfaceChoice_;
    // The consent gate's view of the model, declared first so that it outlives the flow.
    std::unique_ptr<ModelConsentGate> consentGateModel_;
    std::shared_ptr<ConsentGate> consentGate_;
    // The unplanned calls' view of the model, declared first so that it outlives the flow.
    std::unique_ptr<ModelUnplannedCalls> unplannedCallModel_;
    std::shared_ptr<UnplannedCalls> unplannedCalls_;
    // The folder flow's view of the stack below, declared first so that it outlives the flow.
    std::unique_ptr<ModelCapturePipeline> capturePipeline_;
    std::shared_ptr<RecordingsFolderFlow> folder_;
    // The reminders' view of the model, declared first so that it outlives them.
    std::unique_ptr<ModelReminderInputs> reminderInputs_;
    std::shared_ptr<PreMeetingReminders> reminders_;
    // The checklist's view of the model, declared first so that it outlives the flow.
    std::unique_ptr<ModelChecklistSurface> checklistSurface_;
    std::shared_ptr<ChecklistItems> checklist_;
    // The sign-in's view of the model, declared first so that it outlives the flow.
    std::unique_ptr<ModelSignInProgress> signInProgress_;
    std::shared_ptr<BrowserSignIn> signIn_;
    // The card's and the first run's views of the model, declared first so that they outlive the
    // flows.
    std::unique_ptr<ModelSignInCard> signInCardModel_;
    std::unique_ptr<ModelFirstRunOnboarding> firstRunModel_;
    std::shared_ptr<SignInCard> signInCard_;
    std::shared_ptr<FirstRunOnboarding> firstRun_;
    // The retry's view of the build, declared first so that it outlives the retry.
    std::unique_ptr<ModelUploadServices> uploadServices_;
    std::shared_ptr<UploadRetry> uploadRetry_;
    StuckUploadNotices stuckNotices_;
    // The classification's view of the model, declared first so that it outlives the flow.
    std::unique_ptr<ModelClassificationServices> classificationServices_;
    std::shared_ptr<AdhocClassification> classification_;
    // The recording stop's view of the model, declared first so that it outlives the flow.
    std::unique_ptr<ModelRecordingStop> stopModel_;
    std::shared_ptr<RecordingStopFlow> stops_;
    // The start's view of the model, declared first so that it outlives the flow.
    std::unique_ptr<ModelRecordingStart> recordingStartModel_;
    std::shared_ptr<RecordingStart> recordingStart_;
    // The owed requests' view of the model, declared first so that it outlives the flow.
    std::unique_ptr<ModelOwedRequests> owedModel_;
    std::shared_ptr<OwedRequests> owed_;
    // The decisions' view of the model, declared first so that it outlives the flow.
    std::unique_ptr<ModelMeetingDecisions> decisionsModel_;
    std::shared_ptr<MeetingDecisions> decisions_;
    // The automatic stops' view of the model, declared first so that it outlives the flow.
    std::unique_ptr<ModelAutoStop> autoStopModel_;
    std::shared_ptr<AutoStopFlow> autoStop_;
    // The stack's view of the model, declared first so that it outlives the stack.
    std::unique_ptr<ModelServerStack> serverStackModel_;
    std::shared_ptr<ServerStack> stack_;
    std::optional<RecordingAutoStop> pendingAutoStop_;
    std::vector<RuzoviredMeeting> lastPolledMeetings_;
    std::shared_ptr<CaptureSessionControl> recordingSession_;
    std::optional<std::string> recordingMeetingId_;
    bool killSwitchDisabled_ = false;

    // The polling's view of the model, declared first so that it outlives the flow.
    std::unique_ptr<ModelMeetingPolling> pollingModel_;
    std::shared_ptr<MeetingPollingFlow> polling_;
    // The poll outcomes' view of the model, declared first so that it outlives the flow.
    std::unique_ptr<ModelPollOutcomes> pollOutcomeModel_;
    std::shared_ptr<PollOutcomes> pollOutcomes_;
    // The armed starts' view of the model, declared first so that it outlives the flow.
    std::unique_ptr<ModelArmedStarts> armedStartModel_;
    std::shared_ptr<ArmedStarts> armedStarts_;
    // Nothing: no health is followed.
    std::unique_ptr<ArmedHealth> armedHealth_;
    // The arming passes' view of the model, declared first so that it outlives the flow.
    std::unique_ptr<ModelArmingPass> armingPassModel_;
    std::shared_ptr<ArmingPass> armingPass_;
    // The nudge's view of the model, declared first so that it outlives the flow.
    std::unique_ptr<ModelMeetingNudge> meetingNudgeModel_;
    std::unique_ptr<MeetingNudge> meetingNudge_;
    MeetingStartPolicy meetingStartPolicy_ = MeetingStartPolicy::ask;
    bool stopAtMeetingEnd_ = true;
    bool notifyUpcoming_ = true;
    // The pill's pause switch, read once at construction.
    bool haloPauseEnabled_ = false;

    // The status menu, the Settings request and the notices.
    std::optional<LibraryRow> unsendableNotice_;
    std::optional<SettingsPane> settingsPane_ = SettingsPane::general;

    // The Halo's hook, held for the flows that stop recordings.
    std::function<void()> haloShowStopCard_;

    // ---- Recording flows. ----
    // ---- End of the recording flows. ----
    // Notices, health and the store's mirrors.
    // The prompts' view of the model, declared first so that it outlives the flow; the coordinator
    // is built with the model and its prompts reach the server once the notices start.
    std::unique_ptr<ModelMeetingPrompts> meetingPromptsModel_;
    std::shared_ptr<MeetingPrompts> meetingPrompts_;
    // The recorded meetings' view of the model, declared first so that it outlives the flow.
    std::unique_ptr<ModelRecordedMeetings> recordedMeetingsModel_;
    std::unique_ptr<RecordedMeetings> recordedMeetings_;
    // The status menu's view of the model, declared first so that it outlives the flow.
    std::unique_ptr<ModelStatusMenu> statusMenuModel_;
    std::shared_ptr<StatusMenuFlow> statusMenu_;
};

// The one door to the central model's private state: its parts, the Halo's surface as the model holds
// it, and the slots the composition fills. Only the model's own files, its composition and its
// adapters use it (they alone include this header). Main thread only; never throws.
class ModelInternals {
  public:
    using Parts = MenuBarModel::Parts;

    static Parts& of(const MenuBarModel& model) { return *model.parts_; }
    static const std::optional<HaloSurface>& haloSurface(const MenuBarModel& model) {
        return model.haloSurface_;
    }
    // Where the composition installs the parts and the Halo's entry points.
    static std::unique_ptr<Parts>& partsSlot(MenuBarModel& model) { return model.parts_; }
    static std::unique_ptr<HaloEntryPoints>& haloSlot(MenuBarModel& model) { return model.halo_; }
};

}  // namespace ruzovired
