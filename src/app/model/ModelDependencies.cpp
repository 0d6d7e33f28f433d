#include "model/ModelDependencies.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "auth/ClientBuild.h"
#include "auth/ClientTooOldLatch.h"
#include "auth/OrvikAPIClient.h"
#include "auth/PerformRefresh.h"
#include "auth/TokenRefresher.h"
#include "auth/URLSessionTransport.h"
#include "meetings/realtime/BeastRealtimeSocket.h"
#include "model/MeetingPollerPolling.h"
#include "settings/JsonUserDefaults.h"
#include "storage/KeychainRecordingKeyStore.h"
#include "support/SystemMonotonicClock.h"
#include "upload/AudioTransferRouting.h"
#include "upload/BackgroundAudioTransfer.h"

namespace ruzovired {

namespace {

ModelDependencies::ScheduleAfter qtScheduleAfter() {
    return [](double seconds, std::function<void()> action) -> std::function<void()> {
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QPointer<QTimer> guarded(timer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
            timer->deleteLater();
            action();
        });
        timer->start(static_cast<int>(seconds * 1000));
        return [guarded] {
            if (guarded)
                guarded->deleteLater();
        };
    };
}

ModelDependencies::MakeAPIClient serverClients() {
    auto transport = std::make_shared<URLSessionTransport>();
    auto clock = std::make_shared<SystemMonotonicClock>();
    auto latch = std::make_shared<ClientTooOldLatch>();
    return [transport, clock, latch](const AppEnvironment& env, std::shared_ptr<CredentialStore> store,
                                     int retries) {
        auto refresher = TokenRefresher::create(
            store, clock, nullptr, makePerformRefresh(transport, env.supabaseURL(), env.supabaseAnonKey()));
        return std::make_shared<OrvikAPIClient>(env.apiBaseURL(), store, transport, refresher, nullptr, clock,
                                                PairingState::paired, retries, env.devVercelBypass(),
                                                ClientBuild::current(), latch);
    };
}

}  // namespace

ModelDependencies ModelDependencies::production(std::shared_ptr<Executor> mainExecutor,
                                                std::shared_ptr<Executor> background,
                                                std::shared_ptr<CentralModelFlows> flows,
                                                std::optional<AppEnvironment> env,
                                                std::optional<std::filesystem::path> trustedAuthority) {
    ModelDependencies deps;
    deps.mainExecutor = std::move(mainExecutor);
    deps.background = std::move(background);
    deps.flows = std::move(flows);
    deps.env = std::move(env);
    if (const auto file = JsonUserDefaults::standardFile())
        deps.defaults = std::make_shared<JsonUserDefaults>(*file);
    deps.openURL = [](const std::string&) {};
    deps.scheduleAfter = qtScheduleAfter();
    deps.terminate = [] { QCoreApplication::quit(); };
    deps.now = [] { return std::chrono::system_clock::now(); };
    deps.recordingsFolderProbe = RecordingsFolderProbe::live();
    deps.makeKeyStore = [] {
        return std::shared_ptr<RecordingKeyStore>(KeychainRecordingKeyStore::system());
    };
    deps.makeAPIClient = serverClients();
    deps.makePoller = MeetingPollerPolling::factory();
    deps.makeRealtime = RealtimeWakeSignalWaking::factory();
    deps.realtimeConnect = [trustedAuthority](const Url& url, std::stop_token stop) {
        return BeastRealtimeSocket::connect(url, std::move(stop), trustedAuthority);
    };
    deps.audioTransfer = audio_transfer_routing::shared();
    deps.adoptBackgroundTransfers = [] {
        const auto background = audio_transfer_routing::background();
        background->adoptExistingTasks();
        background->reconcileOrphanedTransfers();
    };
    deps.uploadsInFlight = [] { return false; };
    return deps;
}

}  // namespace ruzovired
