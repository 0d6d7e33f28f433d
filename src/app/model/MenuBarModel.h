#pragma once

#include <QObject>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auth/RuzoviredIdentity.h"
#include "capture/CaptureStopReason.h"
#include "capture/permissions/AudioCaptureAuthorization.h"
#include "capture/permissions/SettingsLauncher.h"
#include "diagnostics/LogEvent.h"
#include "halo/HaloSurface.h"
#include "health/ChannelReading.h"
#include "health/PanelState.h"
#include "library/LibraryRow.h"
#include "meetings/RuzoviredMeeting.h"
#include "model/MenuBarState.h"
#include "model/ModelDependencies.h"
#include "model/SignInPhase.h"
#include "notifications/rows/MeetingListState.h"
#include "settings/RecordingAutoStop.h"
#include "settings/RuzoviredSettings.h"
#include "settings/SettingsPane.h"
#include "upload/PendingUploadSummary.h"

namespace ruzovired {

// What the model hands out by reference.
class CaptureSessionControl;
class CentralModelFlows;
class ClassifyCard;
class CredentialStore;
class EventLogRelay;
class HaloCallDetectionSnapshot;
class HaloEntryPoints;
class HaloModel;
class ModelFlowMap;
class PKCEPairing;
class RuzoviredEventLog;
class StatusMenuFlow;

// The application's central model: publishes the state every view reads (one change signal per
// property), derives the pairing state from the keyring once started, wires the recording, upload
// and polling services once the computer is paired, and tears them down in order at sign-out. Lives
// on the main thread and is used only there; services reach it through closures posted on the main
// executor that hold it by QPointer and do nothing once it is gone. Building it without the
// dependencies' `openURL` or `terminate` throws std::invalid_argument; past that it never throws:
// failures are logged or become `lastError`. The Halo panel reaches it through its entry points and the
// status menu's table through the menu flow; every other flow is reached through the flow map, and
// the adapters reach the private state through the one door its parts' header declares.
class MenuBarModel final : public QObject {
    Q_OBJECT
    // The one door to the private state, for the model's own files, its composition and its adapters.
    friend class ModelInternals;

  public:
    using Instant = std::chrono::system_clock::time_point;

    explicit MenuBarModel(ModelDependencies dependencies, QObject* parent = nullptr);
    ~MenuBarModel() override;
    MenuBarModel(const MenuBarModel&) = delete;
    MenuBarModel& operator=(const MenuBarModel&) = delete;
    // Reads the pairing from the keyring and, when paired, brings up the recording, upload and
    // polling services. Until then the model publishes a computer that is not paired, with no
    // services. Runs once; later calls do nothing.
    void start();
    // The operations the flows call: the dependencies' own, or the application's made with the model.
    CentralModelFlows& flows() const;

    // Published state.
    MenuBarState state() const;
    PanelState panel() const { return panel_; }
    const std::optional<VUMeterReadings>& meters() const;
    const SignInPhase& signInPhase() const;
    bool isPaired() const;
    const std::optional<std::string>& lastError() const;
    bool signOutConfirmShown() const;
    const MeetingListState& meetings() const;
    const std::optional<std::string>& promotedMeetingId() const;
    bool showElapsed() const;
    const std::optional<std::string>& startingMeetingId() const;
    bool hasResidualCredentials() const;
    const std::optional<Instant>& pendingAutoStopDeadline() const;
    const PendingUploadSummary& pendingUploads() const;
    const std::shared_ptr<ClassifyCard>& pendingClassification() const;
    const std::optional<int>& signOutPendingCount() const;
    bool sessionExpired() const;
    const std::optional<RuzoviredMeeting>& pendingConsent() const;
    bool microphoneGranted() const;
    bool systemAudioGranted() const;
    AudioCaptureAuthorization systemAudioAuthorization() const;
    bool notificationsGranted() const;
    // True while the keyring could not be read: pairing is then neither known nor denied.
    bool credentialsUnreadable() const;

    void setState(MenuBarState value);
    void setPanel(PanelState value);
    void setMeters(std::optional<VUMeterReadings> value);
    void setSignInPhase(SignInPhase value);
    void setLastError(std::optional<std::string> value);
    void setSignOutConfirmShown(bool value);
    void setMeetings(MeetingListState value);
    void setPromotedMeetingId(std::optional<std::string> value);
    void setShowElapsed(bool value);
    void setStartingMeetingId(std::optional<std::string> value);
    void setPendingAutoStopDeadline(std::optional<Instant> value);
    void setPendingUploads(PendingUploadSummary value);
    void setPendingClassification(std::shared_ptr<ClassifyCard> value);
    void setSignOutPendingCount(std::optional<int> value);
    void setSessionExpired(bool value);
    void setPendingConsent(std::optional<RuzoviredMeeting> value);
    void setMicrophoneGranted(bool value);
    void setSystemAudioGranted(bool value);
    void setSystemAudioAuthorization(AudioCaptureAuthorization value);
    void setNotificationsGranted(bool value);

    // Configuration and the pieces built at construction.
    const std::optional<AppEnvironment>& env() const;
    const std::string& keychainService() const;
    const std::shared_ptr<PKCEPairing>& pairing() const;
    HaloCallDetectionSnapshot& haloCallSnapshot();
    // Every model event goes through it; the delegate attaches the file log.
    const std::shared_ptr<EventLogRelay>& eventLog() const;

    // Also reads the notification authorization and the grants again, neither waiting for the other.
    void applicationBecameActive();

    // Withdraws every pending or shown notes-ready notice on a worker; nothing before the notices start.
    void withdrawNotesReadyNotifications();
    // The URL the browser hands back; true when a completion was started.
    bool handleOpenURL(const std::string& url);

    // Where the record, skip and un-skip answers are stored.
    std::filesystem::path meetingDecisionsURL() const;

    // The keyring store of the build; nothing before the first build.
    const std::shared_ptr<CredentialStore>& credentialStore() const;

    // The recording session and the meeting it records.
    const std::shared_ptr<CaptureSessionControl>& recordingSession() const;
    void setRecordingSession(std::shared_ptr<CaptureSessionControl> session);
    const std::optional<std::string>& recordingMeetingId() const;
    void setRecordingMeetingId(std::optional<std::string> value);
    void stopRecording(CaptureStopReason reason);
    void finishPendingAutoStop();

    // The meetings of the last poll; call detection learns their times.
    const std::vector<RuzoviredMeeting>& lastPolledMeetings() const;
    void setLastPolledMeetings(std::vector<RuzoviredMeeting> meetings);

    // Preferences and the live values of the recording pill.
    void settingsDidChange(const RuzoviredSettings& settings);
    MeetingStartPolicy meetingStartPolicy() const;
    bool stopAtMeetingEnd() const;
    bool notifyUpcoming() const;

    // The automatic stop waiting for its undo window; its deadline follows each real change.
    const std::optional<RecordingAutoStop>& pendingAutoStop() const;
    void setPendingAutoStop(std::optional<RecordingAutoStop> value);

    // What the Halo panel shows; nothing: the panel is out. Every assignment records a newly shown
    // kind in the event log, with the reason `showHaloSurface` named or the kind's default.
    std::optional<HaloSurface> haloSurface() const { return haloSurface_; }
    void setHaloSurface(std::optional<HaloSurface> value);
    void showHaloSurface(HaloSurface surface, LogEvent::HaloSurfaceReason reason);

    // Added to this computer's clock to get the server's.
    double pollClockSkew() const;
    bool killSwitchOn() const;
    void setKillSwitchOn(bool disabled);
    // The recording that can never be sent and was not mentioned yet.
    const std::optional<LibraryRow>& unsendableNotice() const;
    void setUnsendableNotice(std::optional<LibraryRow> value);

    // The Settings window's pane request; starts at general.
    const std::optional<SettingsPane>& settingsPane() const;
    void setSettingsPane(std::optional<SettingsPane> value);
    void openSettingsPane(SettingsPane pane);

    // The status menu: its inputs, its meeting sections and the handlers its table reaches.
    StatusMenuFlow& statusMenu() const;
    // The browser and the Halo's stop card (nothing while no Halo installed one, which is logged).
    void openURL(const std::string& url) const;
    void showHaloStopCard();
    // Starts the notices over the session bus's notification server; once, at launch.
    void startSystemNotifications();
    // Tells the user that the quit waits for recordings still moving into their new folder.
    void announceFolderMoveAtQuit();
    // The desktop's notification settings; nothing: none is installed.
    const std::optional<SettingsLauncher>& notificationSettings() const;
    // Reads the three grants again.
    void refreshPermissionGrants();
    // As launching finishes: the events go to the diagnostics file from here on, the first of them
    // the grants as they stand (read on a worker, as the sound server may be slow to reach). No
    // file (the diagnostics could not be installed): every event is dropped for the process's life.
    void attachEventLogFile(std::shared_ptr<RuzoviredEventLog> file);

    // The signed-in user as the keyring holds it; nothing when none is stored.
    std::optional<RuzoviredIdentity> signedInIdentity() const;

    // What the Halo panel reads and calls: the model's entry points, made with the model.
    HaloModel& halo() const;
    // The server's base; the Settings window and the Halo open pages under it.
    std::optional<Url> apiBaseURL() const;

    // The start the armed health refused last, on the poll's clock; nothing while no health is followed.
    std::optional<Instant> startRefusedAt() const;

    // Every flow the model owns, one accessor each: for the adapters, the application's operations,
    // the shell and Settings wiring that call a flow directly, and the tests.
    const ModelFlowMap& flowMap() const;

  signals:
    void stateChanged();
    void panelChanged();
    void metersChanged();
    void signInPhaseChanged();
    void isPairedChanged();
    void lastErrorChanged();
    void signOutConfirmShownChanged();
    void meetingsChanged();
    void promotedMeetingIdChanged();
    void showElapsedChanged();
    void startingMeetingIdChanged();
    void hasResidualCredentialsChanged();
    void pendingAutoStopDeadlineChanged();
    void pendingUploadsChanged();
    void pendingClassificationChanged();
    void signOutPendingCountChanged();
    void sessionExpiredChanged();
    void pendingConsentChanged();
    void microphoneGrantedChanged();
    void systemAudioGrantedChanged();
    void systemAudioAuthorizationChanged();
    void notificationsGrantedChanged();
    void settingsPaneChanged();
    void haloSurfaceChanged();
    void unsendableNoticeChanged();
    // A sign-in of this attempt completed and the computer is paired.
    void signInCompleted();
    // The onboarding flow's and the Halo's request to show the status menu.
    void statusMenuRequested();
    // The preferences the Settings saved, after the model applied its own copies.
    void settingsChanged(const RuzoviredSettings& settings);

  private:
    // The Halo's entry points the status menu's flow holds; declared first so they outlive the parts.
    std::unique_ptr<HaloEntryPoints> halo_;
    // Read by the Halo's entry points; they outlive the parts.
    PanelState panel_;
    std::optional<HaloSurface> haloSurface_;
    // Everything else the model owns, declared in the order it is torn down in (last first).
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace ruzovired
