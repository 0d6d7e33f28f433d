#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "auth/ClientTooOldLatch.h"
#include "capture/permissions/PermissionGrants.h"
#include "capture/permissions/SettingsLauncher.h"
#include "configuration/AppEnvironment.h"
#include "configuration/DevelopmentTrust.h"
#include "health/DiskHeadroom.h"
#include "meetings/calls/UnplannedCallDetector.h"
#include "menubar/HaloMenuMeetings.h"
#include "model/CaptureSessionControl.h"
#include "model/MeetingPolling.h"
#include "model/NotesReadyPlacing.h"
#include "model/RealtimeWaking.h"
#include "model/SignOutAlert.h"
#include "model/library/RecordedMeetings.h"
#include "storage/RecordingsFolderProbe.h"

namespace ruzovired {

class AudioTransferring;
class AuthorizationStore;
class CallEndWatcher;
class CentralModelFlows;
class CredentialStore;
class Executor;
class HaloDelayScheduler;
class HTTPTransport;
class MenuBarModel;
class OrvikAPIClient;
class PermissionInspector;
class PKCEPairing;
class RecordingHealthRuntime;
class RecordingKeyStore;
class RecordingStore;
class RuzoviredEventLog;
class SecretServiceCalls;
class SoftwareUpdating;
class TokenRefresher;
class UserDefaults;

// What the central model is built from: the configuration, the keyring, the executors and the
// factories of the services it wires. Production fills every member (`production`); tests replace
// the ones they watch. Only `mainExecutor` and `background` are required.
struct ModelDependencies {
    using Instant = std::chrono::system_clock::time_point;
    // Runs `action` on the main thread after `seconds` unless the returned cancel was called first.
    using ScheduleAfter = std::function<std::function<void()>(double seconds, std::function<void()> action)>;
    // The one token refresher of a build, shared by its API clients and the refresh ahead of a
    // meeting; it records each exchange in the given event log.
    using MakeTokenRefresher = std::function<std::shared_ptr<TokenRefresher>(
        const AppEnvironment&, std::shared_ptr<CredentialStore> store,
        std::shared_ptr<RuzoviredEventLog> eventLog)>;
    // An API client for the paired device: with retries for the services, without for the poller.
    // Throws when it cannot be built.
    using MakeAPIClient = std::function<std::shared_ptr<OrvikAPIClient>(
        const AppEnvironment&, std::shared_ptr<CredentialStore> store,
        std::shared_ptr<TokenRefresher> refresher, int maxTransientRetries)>;
    using MakeRecordingSession = std::function<std::shared_ptr<CaptureSessionControl>(
        std::shared_ptr<RecordingStore> store, std::shared_ptr<AuthorizationStore> ledger,
        std::shared_ptr<RuzoviredEventLog> eventLog)>;
    // Whether the call-end watcher saw a call, and how long both channels have been silent.
    struct CallSilence {
        bool hasSeenCall = false;
        std::optional<double> bothSilentSeconds;
    };

    // Main-thread tasks; blocking service calls (an immediate poll, stopping a signal).
    std::shared_ptr<Executor> mainExecutor;
    std::shared_ptr<Executor> background;
    // The operations the flows call; nothing: the model's own, made with it. A test stands in for
    // them here to watch the calls.
    std::shared_ptr<CentralModelFlows> flows;
    // Places and withdraws the reminder and stuck-upload notices, which block on the notification
    // server, one after another in the order asked; nothing: a serial queue of the model's own, made at the
    // first notice.
    std::shared_ptr<Executor> noticeQueue;

    // Nothing: no configuration (an invalid Info.plist), so no sign-in and no stack.
    std::optional<AppEnvironment> env;
    // Nothing: the keyring under the configuration's bundle identifier, each item read from it
    // once per process.
    std::shared_ptr<CredentialStore> store;
    // The Secret Service calls that keyring store makes; nothing: libsecret's.
    std::shared_ptr<SecretServiceCalls> keyring;
    // Nothing: the configured sign-in of `env`.
    std::shared_ptr<PKCEPairing> pairing;
    std::shared_ptr<UserDefaults> defaults;
    // State files and recordings under this folder instead of the user's data folder.
    std::optional<std::filesystem::path> supportDirOverride;

    // Required (the model refuses to be built without them): opens a page in the browser, and the
    // application's one quit.
    std::function<void(const std::string& url)> openURL;
    // Opens the pages that can say so when no browser opened (the sign-in page, the web
    // application's pages); `failed` runs on the main thread, never from within the call, when the
    // opener tells that no browser opened. Nothing: the pages go through `openURL`, unwatched.
    std::function<void(const std::string& url, std::function<void()> failed)> openWatchedURL;
    std::function<void()> terminate;
    ScheduleAfter scheduleAfter;
    std::function<Instant()> now;

    RecordingsFolderProbe recordingsFolderProbe;
    std::function<std::shared_ptr<RecordingKeyStore>()> makeKeyStore;
    MakeTokenRefresher makeTokenRefresher;
    MakeAPIClient makeAPIClient;
    // The recordings' health, shared by every session; nothing: no health is followed.
    std::shared_ptr<RecordingHealthRuntime> healthRuntime;
    MakeRecordingSession makeRecordingSession;
    // Builds the call-end watcher over the call audio's silence reader; nothing: the one over the
    // sound server's clients.
    std::function<std::shared_ptr<CallEndWatcher>(std::function<std::optional<double>()> themSilentSeconds)>
        makeCallEndWatcher;
    // Builds the unplanned-call detector over the flow's hooks; nothing: the one over the sound
    // server's clients.
    std::function<std::shared_ptr<UnplannedCallDetector>(UnplannedCallDetector::Hooks)>
        makeUnplannedCallDetector;
    MeetingPolling::Factory makePoller;
    RealtimeWaking::Factory makeRealtime;
    // Opens the realtime socket; the development build trusts its own authority for loopback hosts.
    RealtimeWakeSignal::Connect realtimeConnect;
    std::function<CallSilence()> callSilence;
    // Takes over the uploads the upload agent still holds and settles the orphaned ones; blocks.
    std::function<void()> adoptBackgroundTransfers;
    // The transport the uploader sends audio through.
    std::shared_ptr<AudioTransferring> audioTransfer;
    // Places a notes-ready notification on the desktop; nothing: every such notice fails.
    PlaceNotesReady placeNotesReady;
    // Withdraws one notification by its identifier.
    std::function<void(const std::string& identifier)> withdrawNotification;
    // Whether a transfer is in flight on the upload transports.
    std::function<bool()> uploadsInFlight;
    // Empties the avatar cache, its images and its files, at sign-out; nothing: the process's shared
    // cache.
    std::function<void()> removeAvatars;
    // Shows the sign-out confirmation and answers whether the user confirmed; nothing: the modal
    // warning box.
    std::function<bool(const SignOutAlert&)> presentSignOutAlert;
    // Places the notice of a refused recording start; nothing: none is placed, and the log says so.
    std::function<void(const std::string& sentence)> placeRecordingRefusedNotice;
    // The library's rows of every recording, read while an upload failed or can never be sent;
    // nothing: a library snapshot over the store.
    RecordedMeetings::LibraryRows libraryRows;
    // The status menu's meeting sections from the model's meetings; nothing: the menu's own.
    HaloMenuMeetings::Build menuSections;
    // Whether the consent gate's card may show now; nothing: it may.
    std::function<bool()> consentGateCardCanShow;
    // Opens or raises the Settings window on the model's pane request and answers whether it opened
    // one; nothing: the application's shared Settings window controller presents it.
    std::function<bool(MenuBarModel&)> openSettingsWindow;
    // The desktop's notification settings, opened from the menu, the grants and the Settings window;
    // nothing: none is installed and those routes do nothing.
    std::optional<SettingsLauncher> notificationSettings;

    // The updater running in this process; nothing answered: none runs (a test build, or one that
    // failed to start).
    std::function<std::shared_ptr<SoftwareUpdating>()> updater;

    // Sign-in completion: the transport of the workspace list and the device registration (nothing:
    // a plain one), this computer's name and the application's version (nothing: unknown).
    std::shared_ptr<HTTPTransport> registrationTransport;
    std::function<std::optional<std::string>()> deviceName;
    std::function<std::optional<std::string>()> appVersion;

    // Armed starts: runs `action` on the main thread once this computer's clock reaches `at`
    // (suspended time counts) unless the returned cancel was called first.
    using ScheduleAt = std::function<std::function<void()>(Instant at, std::function<void()> action)>;
    ScheduleAt scheduleAt;
    // Runs `tick` on the main thread every `seconds` until the returned cancel is called; nothing:
    // no repeating timer runs.
    using ScheduleRepeating =
        std::function<std::function<void()>(double seconds, std::function<void()> tick)>;
    ScheduleRepeating scheduleRepeating;
    // The sign-in card's paired dwell; nothing: a precise Qt timer of the main thread.
    std::shared_ptr<HaloDelayScheduler> signInDwell;
    // The version whose update note this launch would show; nothing: none.
    std::optional<std::string> updateNoteVersion;
    // Whether the server refused this build as too old; nothing: never.
    std::function<bool()> clientTooOld;
    // The grants the pre-meeting check reads; nothing counts as nothing granted.
    std::shared_ptr<const PermissionInspector> permissions;
    // The microphone and call-audio requests and the sound settings they open; nothing: the model
    // can ask for neither.
    std::optional<PermissionGrants> permissionGrants;
    // Asks for call-audio capture and answers whether it is granted; nothing: the sound server's
    // request through `permissionGrants`.
    std::function<bool()> systemAudioRequest;
    // Seconds of a clock that never goes back, for the level meter; nothing: the steady clock.
    std::function<double()> uptimeSeconds;
    // The free space of the volume holding a folder; nothing: unknown.
    std::function<DiskInput(const std::filesystem::path&)> diskProbe;
    // Whether the user has yet to decide on the microphone, and the question itself, whose answer
    // may come later on the main thread; nothing: never undecided, as the grants here have no
    // undecided state, and so never asked.
    std::function<bool()> micDecisionPending;
    std::function<void(std::function<void(bool granted)> answered)> requestMicrophone;

    // The production pieces around the given executors; `trust` is the development
    // authority a development build accepts, alone, for loopback hosts over https and wss.
    // `presentClientTooOld` shows the server clients' first refusal of this build; it runs once,
    // on the thread of the refused call.
    static ModelDependencies production(std::shared_ptr<Executor> mainExecutor,
                                        std::shared_ptr<Executor> background,
                                        std::optional<AppEnvironment> env, DevelopmentTrust trust,
                                        ClientTooOldLatch::OnFirstLatch presentClientTooOld);
};

}  // namespace ruzovired
