/*
 * Assembles the dependency set the running application hands to its central model. Small factory
 * functions in the unnamed namespace each return a closure or shared object, and `production`
 * calls them and stores the results in one struct. Much of the work is deferred: the closures
 * build clients, sessions or timers only when the model calls them. Objects that must be common to
 * several members, such as the server transport, the too-old latch, the sound server probe and the
 * health runtime, are created once and captured by shared pointer, so they live as long as any
 * closure that holds them.
 */
#include "model/ModelDependencies.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "auth/ClientBuild.h"
#include "auth/ClientTooOldLatch.h"
#include "auth/OrvikAPIClient.h"
#include "auth/PKCEPairing.h"
#include "auth/PerformRefresh.h"
#include "auth/TokenRefresher.h"
#include "auth/URLSessionTransport.h"
#include "capture/RecordingSession.h"
#include "capture/permissions/PermissionGrants.h"
#include "capture/permissions/SystemPermissionInspector.h"
#include "capture/pulse/PulseSoundServerProbe.h"
#include "configuration/InfoPlist.h"
#include "consent/AuthorizationStore.h"
#include "health/HealthMonitor.h"
#include "health/RecordingHealthRuntime.h"
#include "launch/XdgMimeHandlerQuery.h"
#include "launch/XdgOpenURL.h"
#include "meetings/calls/CallEndWatcher.h"
#include "meetings/realtime/BeastRealtimeSocket.h"
#include "model/CaptureFactories.h"
#include "model/HostDeviceName.h"
#include "model/MeetingPollerPolling.h"
#include "model/RecordingSessionControl.h"
#include "model/TimerFdScheduleAt.h"
#include "model/Updater.h"
#include "notifications/DBusNotificationPresence.h"
#include "settings/JsonUserDefaults.h"
#include "settings/RuzoviredSettings.h"
#include "storage/KeychainRecordingKeyStore.h"
#include "storage/RecordingStore.h"
#include "support/Clocks.h"
#include "support/MainLoopStepGrid.h"
#include "support/QtMainLoopTickScheduler.h"
#include "support/SystemMonotonicClock.h"
#include "upload/AudioTransferRouting.h"
#include "upload/BackgroundAudioTransfer.h"

namespace ruzovired {

namespace {

// Call the returned function on the main thread with the application object already made, since
// that object becomes the timer's parent and a Qt child must live in its parent's thread.
ModelDependencies::ScheduleAfter qtScheduleAfter() {
    return [](double seconds, std::function<void()> action) -> std::function<void()> {
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        // The cancel function may be kept long after the timer has fired and been deleted. The
        // guarded pointer turns null at that moment, so a late or repeated cancel does nothing.
        QPointer<QTimer> guarded(timer);
        // The deletion is only queued here and takes place once control is back in the event loop,
        // so the timer and the closure holding `action` are still there while `action` runs.
        QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
            timer->deleteLater();
            action();
        });
        // Qt takes whole milliseconds and the cast drops the rest: 1.5 seconds become 1500, while
        // 0.0004 seconds become 0, which fires on the next pass of the event loop.
        timer->start(static_cast<int>(seconds * 1000));
        return [guarded] {
            if (guarded)
                guarded->deleteLater();
        };
    };
}

// A repeating precise timer: the pre-roll keeps counting while a popup is open (none runs a modal
// loop).
ModelDependencies::ScheduleRepeating qtScheduleRepeating() {
    return [](double seconds, std::function<void()> tick) -> std::function<void()> {
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setTimerType(Qt::PreciseTimer);
        QPointer<QTimer> guarded(timer);
        // The timer is also the connection's context, so deleting it drops the connection and
        // releases whatever `tick` captured.
        QObject::connect(timer, &QTimer::timeout, timer, std::move(tick));
        timer->start(static_cast<int>(seconds * 1000));
        return [guarded] {
            if (guarded) {
                // The stop takes effect at once, whereas the deletion waits for the event loop;
                // without it another tick could arrive after the cancel.
                guarded->stop();
                guarded->deleteLater();
            }
        };
    };
}

// One transport per process: every client of every build shares its connections and its trust.
std::shared_ptr<URLSessionTransport> serverTransport(const DevelopmentTrust& trust) {
    // Built on the first call with that call's trust; later calls get the same object and their
    // argument is not used.
    static const auto transport = std::make_shared<URLSessionTransport>(trust);
    return transport;
}

// Each call of the returned factory creates a new refresher with its own clock, so the caller must
// keep and pass around the one it wants its clients to share. Only the transport is common to them
// all.
ModelDependencies::MakeTokenRefresher tokenRefreshers(std::shared_ptr<URLSessionTransport> transport) {
    return [transport](const AppEnvironment& env, std::shared_ptr<CredentialStore> store,
                       std::shared_ptr<RuzoviredEventLog> eventLog) {
        return TokenRefresher::create(
            std::move(store), std::make_shared<SystemMonotonicClock>(), std::move(eventLog),
            makePerformRefresh(transport, env.supabaseURL(), env.supabaseAnonKey()));
    };
}

// The clock and the latch are made outside the closure, so every client shares them and a refusal
// seen by one client is known to the whole process. The store, the refresher and the retry count
// come with each call.
ModelDependencies::MakeAPIClient serverClients(std::shared_ptr<URLSessionTransport> transport,
                                               std::shared_ptr<ClientTooOldLatch> latch) {
    auto clock = std::make_shared<SystemMonotonicClock>();
    return [transport, clock, latch](const AppEnvironment& env, std::shared_ptr<CredentialStore> store,
                                     std::shared_ptr<TokenRefresher> refresher, int retries) {
        return std::make_shared<OrvikAPIClient>(env.apiBaseURL(), store, transport, std::move(refresher),
                                                nullptr, clock, PairingState::paired, retries,
                                                env.devVercelBypass(), ClientBuild::current(), latch);
    };
}

// The health of every recording: ticks of 0.1 s on the main thread with a leeway of 20 ms, falling
// due on the grid the Halo's pulse steps on, so that a tick shares the wake of the pulse's frame.
std::shared_ptr<RecordingHealthRuntime> applicationHealthRuntime() {
    auto scheduler =
        std::make_shared<QtMainLoopTickScheduler>(std::chrono::milliseconds(20), kMainLoopStepGrid);
    return std::make_shared<RecordingHealthRuntime>(nullptr, std::make_shared<SystemHealthClock>(),
                                                    std::move(scheduler), 0.1);
}

std::function<ModelDependencies::CallSilence()> silenceOf(std::shared_ptr<RecordingHealthRuntime> health) {
    // The watcher and the monitor are looked up on every call, so the answer follows the runtime's
    // present state and nothing is cached here.
    return [health] {
        ModelDependencies::CallSilence silence;
        // The cast gives null both when there is no watcher and when it is of another type; the
        // check below then reports that no call was seen. The silent time is read either way.
        const auto watcher = std::dynamic_pointer_cast<CallEndWatcher>(health->callEndWatcher());
        silence.hasSeenCall = watcher && watcher->hasSeenCall();
        silence.bothSilentSeconds = health->monitor()->bothSilentSeconds();
        return silence;
    };
}

// The session over the sound server; the preferred microphone is read from the preferences at each
// use, so a change in the Settings reaches the next engine without a rebuild.
ModelDependencies::MakeRecordingSession recordingSessions(std::shared_ptr<UserDefaults> defaults,
                                                          std::shared_ptr<RecordingHealthRuntime> health) {
    return [defaults, health](
               std::shared_ptr<RecordingStore> store, std::shared_ptr<AuthorizationStore> ledger,
               std::shared_ptr<RuzoviredEventLog> eventLog) -> std::shared_ptr<CaptureSessionControl> {
        // Captured by value because the engine factory outlives this call. With no preferences
        // store the answer is nothing, the same as no preferred device.
        auto preferred = [defaults]() -> std::optional<std::string> {
            return defaults ? RuzoviredSettings::load(*defaults).preferredInputDeviceUID : std::nullopt;
        };
        RecordingSession::Dependencies parts;
        parts.authorizations = std::move(ledger);
        parts.store = std::move(store);
        // The same runtime that `callSilence` reads in `production`, so the silence reported there
        // is that of the sessions made here.
        parts.health = health;
        parts.clock = std::make_shared<SystemCaptureClock>();
        parts.makeEngine = CaptureFactories::makeEngine(std::move(preferred), eventLog, health);
        parts.makeEncoders = &CaptureFactories::makeEncoders;
        parts.makeFormats = &CaptureFactories::makeFormats;
        parts.makeWatcher = CaptureFactories::makeWatcher(eventLog);
        parts.currentInputDeviceName = &CaptureFactories::currentInputDeviceName;
        // Moved last on purpose: the engine and watcher factories above take copies of `eventLog`,
        // and an earlier move would leave them a null pointer.
        parts.eventLog = std::move(eventLog);
        return std::make_shared<RecordingSessionControl>(RecordingSession::make(std::move(parts)));
    };
}

}  // namespace

// The order of the steps matters, as later members are built from earlier ones. Both executors are
// only stored here.
ModelDependencies ModelDependencies::production(std::shared_ptr<Executor> mainExecutor,
                                                std::shared_ptr<Executor> background,
                                                std::optional<AppEnvironment> env, DevelopmentTrust trust,
                                                ClientTooOldLatch::OnFirstLatch presentClientTooOld) {
    ModelDependencies deps;
    deps.mainExecutor = std::move(mainExecutor);
    deps.background = std::move(background);
    // `env` is moved from after this line, so the code below must read `deps.env`.
    deps.env = std::move(env);
    // When no standard file can be named, `defaults` stays null, and what is built from it further
    // down has to cope with that.
    if (const auto file = JsonUserDefaults::standardFile())
        deps.defaults = std::make_shared<JsonUserDefaults>(*file);
    deps.openURL = [](const std::string& url) { XdgOpenURL::open(url); };
    deps.openWatchedURL = XdgOpenURL::reportingOpener(std::make_shared<XdgMimeHandlerQuery>());
    deps.scheduleAfter = qtScheduleAfter();
    deps.scheduleRepeating = qtScheduleRepeating();
    deps.terminate = [] { QCoreApplication::quit(); };
    deps.now = [] { return std::chrono::system_clock::now(); };
    deps.recordingsFolderProbe = RecordingsFolderProbe::live();
    deps.makeKeyStore = [] {
        return std::shared_ptr<RecordingKeyStore>(KeychainRecordingKeyStore::system());
    };
    const auto transport = serverTransport(trust);
    // The browser sign-in's exchange goes to the auth provider over the same trust.
    if (deps.env)
        deps.pairing = PKCEPairing::configured(*deps.env, transport);
    deps.makeTokenRefresher = tokenRefreshers(transport);
    // The first refusal of this build is shown once per process.
    auto latch = std::make_shared<ClientTooOldLatch>(std::move(presentClientTooOld));
    // Asks the same latch the API clients are given below, at each call, so it turns true as soon
    // as a client's refusal sets it.
    deps.clientTooOld = [latch] { return latch->isLatched(); };
    deps.makeAPIClient = serverClients(transport, latch);
    deps.scheduleAt = TimerFdScheduleAt::schedule();
    // One connection to the sound server answers both the reads and the requests.
    const auto soundServer = std::make_shared<PulseSoundServerProbe>();
    deps.permissions = std::make_shared<SystemPermissionInspector>(
        soundServer, std::make_shared<DBusNotificationPresence>());
    deps.permissionGrants = PermissionGrants::makeSystem(soundServer);
    deps.notificationSettings = SettingsLauncher::findNotificationSettings();
    deps.diskProbe = [](const std::filesystem::path& folder) { return DiskHeadroom::measure(folder); };
    // Must come before the next two members: they copy the pointer when they are made, and would
    // otherwise hold a null runtime. `defaults` has to be set by then for the same reason.
    deps.healthRuntime = applicationHealthRuntime();
    deps.callSilence = silenceOf(deps.healthRuntime);
    deps.makeRecordingSession = recordingSessions(deps.defaults, deps.healthRuntime);
    deps.makePoller = MeetingPollerPolling::factory();
    deps.makeRealtime = RealtimeWakeSignalWaking::factory();
    // The trust is copied into the closure, since connections are opened long after this function
    // has returned.
    deps.realtimeConnect = [trust](const Url& url, std::stop_token stop) {
        return BeastRealtimeSocket::connect(url, std::move(stop), trust);
    };
    deps.audioTransfer = audio_transfer_routing::shared();
    // Nothing is taken over while the dependencies are built; the work runs, and blocks, when the
    // model calls this. Running tasks are adopted first, so that the orphan pass comes after them.
    deps.adoptBackgroundTransfers = [] {
        const auto background = audio_transfer_routing::background();
        background->adoptExistingTasks();
        background->reconcileOrphanedTransfers();
    };
    deps.uploadsInFlight = [] { return !audio_transfer_routing::shared()->inFlight().empty(); };
    deps.updater = []() -> std::shared_ptr<SoftwareUpdating> { return Updater::shared(); };
    // Sign-in completion uses the API clients' own transport, and with it the same connections and
    // trust.
    deps.registrationTransport = transport;
    deps.deviceName = [] { return HostDeviceName::read(); };
    deps.appVersion = []() -> std::optional<std::string> {
        // Kept in a named variable because `version` points into it; the string is copied into the
        // result before the dictionary goes away.
        const PlistDictionary info = Updater::bundleInfo();
        const auto* version = plistEntry<std::string>(info, InfoPlistKey::shortVersion);
        // An empty version counts as a missing one, so callers see either a non-empty string or
        // nothing.
        return version && !version->empty() ? std::optional(*version) : std::nullopt;
    };
    // Members not assigned above, such as `flows`, `store` and `noticeQueue`, stay empty, and the
    // header says what an empty one stands for.
    return deps;
}

}  // namespace ruzovired
