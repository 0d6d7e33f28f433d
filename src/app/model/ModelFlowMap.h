#pragma once

namespace ruzovired {

class AdhocClassification;
class ArmedStarts;
class ArmingPass;
class AutoStopFlow;
class BrowserSignIn;
class ChecklistItems;
class ConsentGate;
class DesktopNotices;
class FirstRunOnboarding;
class MeetingDecisions;
class MeetingNudge;
class MeetingPollingFlow;
class MeetingPrompts;
class MeetingsFeedMonitor;
class MenuBarModel;
class OwedRequests;
class PairingCredentials;
class PermissionGrantsFlow;
class PollOutcomes;
class PreMeetingReminders;
class RecordedMeetings;
class RecordingHealthHooks;
class RecordingPill;
class RecordingStart;
class RecordingStopFlow;
class RecordingsFolderFlow;
class ServerStack;
class SignInCard;
class SignOutFlow;
class StuckUploadNotices;
class SurfaceChoice;
class UnplannedCalls;
class UploadRetry;

// The map of the flows the central model owns, one accessor each, for the adapters, the application's
// operations, the shell and Settings wiring that call a flow directly, and the tests that drive a flow
// through the model. Each accessor reads the model's parts when called, so it hands out the flow as
// it stands; none may be called before the model's composition built that flow, nor after the model
// is gone. Main thread only; never throws.
class ModelFlowMap {
  public:
    explicit ModelFlowMap(const MenuBarModel& model) : model_(model) {}

    // ---- Pairing and sign-in. ----
    // Pairing state from the keyring, and the refresh of its access token ahead of a meeting. A
    // keyring that cannot be read leaves it unknown and is read again every 30 s and whenever the
    // application becomes active.
    PairingCredentials& pairingCredentials() const;
    // The browser sign-in: its attempt, the workspace choice and the registration of this computer.
    BrowserSignIn& signIn() const;
    // The Halo's sign-in card, and the first run with its onboarding.
    SignInCard& signInCard() const;
    FirstRunOnboarding& firstRunOnboarding() const;
    // Sign-out: asked first from the menu, at once from the Halo's "Start over".
    SignOutFlow& signOut() const;

    // ---- The paired computer's services. ----
    // The stores, server clients and loops of a paired computer.
    ServerStack& serverStack() const;
    // The retirements owed to the server and the table of tracked follow-up work.
    OwedRequests& owedRequests() const;
    // The feed's answering state, folded from every poll outcome; made with the model.
    MeetingsFeedMonitor& meetingsFeed() const;

    // ---- Polling and arming. ----
    // Polling, the realtime wake and the system's sleep and wake.
    MeetingPollingFlow& polling() const;
    // Folds each poll outcome into the model and ends in the poll application.
    PollOutcomes& pollOutcomes() const;
    // The sleeping starts of armed meetings.
    ArmedStarts& armedStarts() const;
    // The promotion, the pre-meeting check and the refusal it makes, and the answers' store.
    ArmingPass& armingPass() const;
    // The meetings' prompts, the route they take and the work on their coordinator.
    MeetingPrompts& meetingPrompts() const;
    // The record, skip and un-skip answers and the record requests.
    MeetingDecisions& meetingDecisions() const;
    // The nudge of the promoted meeting, its corner card and the memory of its answers.
    MeetingNudge& meetingNudge() const;
    // The consent cards, the gate before a meeting's recording and the pre-roll.
    ConsentGate& consentGate() const;
    // The reminder ahead of the promoted meeting; reset at sign-out.
    PreMeetingReminders& preMeetingReminders() const;
    // The open items of the meeting card, ticked or snoozed one at a time.
    ChecklistItems& checklistItems() const;

    // ---- Recording: start, stop and the automatic stop. ----
    // Recording start, its refusals and the call platform of an ad-hoc meeting.
    RecordingStart& recordingStart() const;
    // Recording stop and discard (the flow behind the model's `stopRecording`).
    RecordingStopFlow& recordingStop() const;
    AutoStopFlow& autoStop() const;
    // Unplanned calls: detected, offered, held back behind a surface that does not yield, or
    // dropped, and recorded as ad-hoc meetings.
    UnplannedCalls& unplannedCalls() const;
    AdhocClassification& adhocClassification() const;
    // The recording pill: its surface and the live values its view follows.
    RecordingPill& recordingPill() const;
    // The health monitor's hooks and the reasons supplied from outside it.
    RecordingHealthHooks& healthHooks() const;
    // The microphone, call-audio and notification grants: read, asked for and opened in Settings.
    PermissionGrantsFlow& permissionGrants() const;

    // ---- Uploads. ----
    // The meetings recorded here, the pending uploads and the library's stuck and unsendable rows.
    RecordedMeetings& recordedMeetings() const;
    // The retry of one upload and of every failed one from the menu.
    UploadRetry& uploadRetry() const;
    // The stuck-upload notice, announced after every arming pass.
    StuckUploadNotices& stuckUploadNotices() const;

    // ---- Notices. ----
    // The notices: their hooks, the notification authorization and the answers to them.
    DesktopNotices& desktopNotices() const;

    // ---- Halo. ----
    // Surface choice: after every arming pass, whether what shows may go and what shows next.
    SurfaceChoice& haloSurfaceChoice() const;

    // ---- Folder. ----
    // Where the recordings live, the store opened there and what a change of the folder sets off.
    RecordingsFolderFlow& recordingsFolderFlow() const;

  private:
    const MenuBarModel& model_;
};

}  // namespace ruzovired
