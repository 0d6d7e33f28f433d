#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auth/CredentialItem.h"
#include "auth/OrvikAPIClient.h"
#include "auth/RequestThrottle.h"
#include "auth/TokenRefresher.h"
#include "auth/URLSessionTransport.h"
#include "common/LogCapture.h"
#include "common/TempDir.h"
#include "halo/avatar/AvatarImageCache.h"
#include "halo/timing/doubles/ManualHaloDelayScheduler.h"
#include "model/MenuBarModel.h"
#include "model/doubles/ModelFakes.h"
#include "model/doubles/RecordingModelFlows.h"
#include "settings/doubles/InMemoryUserDefaults.h"
#include "storage/doubles/InMemoryRecordingKeyStore.h"
#include "storage/doubles/ScriptedRecordingsFolderProbe.h"
#include "support/SystemMonotonicClock.h"
#include "support/doubles/ManualClock.h"
#include "support/doubles/ManualExecutor.h"
#include "support/doubles/ManualSleeper.h"
#include "updates/SoftwareUpdating.h"

namespace ruzovired::testing {

// A model over doubles: executors drained by hand, a scripted keyring, recording flows, pollers and
// wakeSignals that never reach a server, a hand-run timer and a clock the test moves. The user's data
// folder is a temporary one for the life of the fixture.
class ModelTestFixture : public ::testing::Test {
  protected:
    using Instant = std::chrono::system_clock::time_point;

    ModelTestFixture() {
        if (const char* previous = std::getenv("XDG_DATA_HOME"))
            previousDataHome_ = previous;
        setenv("XDG_DATA_HOME", dataHome.path().c_str(), 1);
        flows->journal = journal;
        store->journal = journal;
    }
    ~ModelTestFixture() override {
        model.reset();
        // Tasks still queued hold the pollers, whose callbacks hold the executors.
        background->drain();
        main->drain();
        if (previousDataHome_) {
            setenv("XDG_DATA_HOME", previousDataHome_->c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
    }

    static AppEnvironment testEnvironment() {
        return AppEnvironment(*Url::parse("http://127.0.0.1:9/"),
                              *Url::parse("https://a.example/appcast.xml"),
                              *Url::parse("https://127.0.0.1:9/"), "model-test-anon", std::nullopt,
                              std::nullopt, "ai.brenvale.ruzovired");
    }

    void pairKeyring() {
        store->save(CredentialItem::refreshToken, "refresh-1");
        store->save(CredentialItem::accessToken, "access-1");
        store->save(CredentialItem::deviceId, "device-1");
        store->save(CredentialItem::deviceSecret, "secret-1");
        store->save(CredentialItem::orgId, "org-1");
    }

    ModelDependencies dependencies() {
        ModelDependencies deps;
        deps.mainExecutor = main;
        deps.background = background;
        deps.noticeQueue = noticeQueue;
        deps.flows = flows;
        if (withEnvironment)
            deps.env = testEnvironment();
        deps.store = store;
        deps.defaults = defaults;
        deps.scheduleAfter = timers.schedule();
        deps.scheduleRepeating = repeatingTimers.schedule();
        deps.openURL = [this](const std::string& url) { openedURLs.push_back(url); };
        deps.terminate = [this] { ++terminations; };
        deps.updater = [this] { return updater; };
        deps.signInDwell = signInDwell;
        deps.now = [this] { return clockNow; };
        deps.recordingsFolderProbe = folders.probe();
        deps.makeKeyStore = [] { return std::make_shared<InMemoryRecordingKeyStore>(); };
        deps.makeTokenRefresher = [this](const AppEnvironment&, std::shared_ptr<CredentialStore> credentials,
                                         std::shared_ptr<RuzoviredEventLog> eventLog) {
            ++refreshersMade;
            return TokenRefresher::create(credentials, std::make_shared<FakeMonotonicClock>(0),
                                          std::move(eventLog), [this](const std::string&) -> HTTPResponse {
                                              ++refreshRequests;
                                              throw std::runtime_error("no refresh in model tests");
                                          });
        };
        deps.makeAPIClient = [this](const AppEnvironment& env, std::shared_ptr<CredentialStore> credentials,
                                    std::shared_ptr<TokenRefresher> refresher,
                                    int retries) -> std::shared_ptr<OrvikAPIClient> {
            if (clientsFail)
                throw std::runtime_error("client refused for the test");
            auto clock = std::make_shared<FakeMonotonicClock>(0);
            auto sleeper = std::make_shared<ManualSleeper>();
            // Nothing listens on the test's port: a request fails at once and is never retried.
            (void)retries;
            return std::make_shared<OrvikAPIClient>(
                env.apiBaseURL(), credentials, std::make_shared<URLSessionTransport>(), refresher,
                std::make_shared<RequestThrottle>(5, clock, sleeper), clock, PairingState::paired, 0,
                std::nullopt, std::nullopt, nullptr, sleeper);
        };
        deps.makeRecordingSession = [this](std::shared_ptr<RecordingStore>,
                                           std::shared_ptr<AuthorizationStore>,
                                           std::shared_ptr<RuzoviredEventLog>) {
            auto session = std::make_shared<FakeCaptureSession>();
            session->journal = journal;
            sessions.push_back(session);
            return std::shared_ptr<CaptureSessionControl>(session);
        };
        deps.makePoller = FakeMeetingPolling::factory(pollers);
        deps.makeRealtime = FakeRealtimeWaking::factory(wakeSignals);
        deps.callSilence = [this] { return silence; };
        deps.removeAvatars = [this] { avatars.removeAll(); };
        deps.presentSignOutAlert = [this](const SignOutAlert& alert) {
            signOutAlertsShown.push_back(alert);
            return signOutConfirmed;
        };
        deps.libraryRows = [this](const std::shared_ptr<RecordingStore>& recordings, Instant now) {
            return recordingLibraryRows ? recordingLibraryRows(*recordings, now)
                                        : RecordedMeetings::snapshotRows(recordings, now);
        };
        deps.openSettingsWindow = openSettingsWindow;
        deps.notificationSettings = notificationSettings;
        deps.menuSections = [this](const HaloMenuMeetings::Request& request) {
            return menuSections ? menuSections(request) : HaloMenuMeetings::build()(request);
        };
        return deps;
    }

    MenuBarModel& build() { return build(dependencies()); }

    MenuBarModel& build(ModelDependencies deps) {
        model = std::make_unique<MenuBarModel>(std::move(deps));
        model->start();
        return *model;
    }

    // Paired, with the start-up replays run: the flows' calls that follow are the test's own.
    MenuBarModel& buildPairedAndSettled() {
        pairKeyring();
        auto& built = build();
        background->drain();
        main->drain();
        flows->calls.clear();
        return built;
    }

    // A paired model whose session records, and whose transports upload (`uploadsNow`), as told.
    void buildPaired(bool recording, bool uploading) {
        sessions.clear();
        uploadsNow = uploading;
        pairKeyring();
        auto deps = dependencies();
        deps.uploadsInFlight = [this] { return uploadsNow; };
        model = std::make_unique<MenuBarModel>(std::move(deps));
        model->start();
        sessions.front()->running = recording;
    }

    void advanceClock(double seconds) {
        clockNow += std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(seconds));
    }

    TempDir dataHome;
    // Never fetches: only the files a test puts in its folder are there.
    AvatarImageCache avatars{dataHome / "avatars", AvatarImageCache::httpsLoader(),
                             &AvatarImageCache::diskReader};
    LogCapture logs;
    bool withEnvironment = true;
    bool clientsFail = false;
    int refreshersMade = 0;
    // Replaces the status menu's meeting sections; nothing: the menu's own.
    HaloMenuMeetings::Build menuSections;
    // Replaces the library's rows the model reads; nothing: the snapshot over the store.
    std::function<std::vector<LibraryRow>(RecordingStore& store, Instant now)> recordingLibraryRows;
    // The sign-out confirmations shown, and the user's answer to each.
    std::vector<SignOutAlert> signOutAlertsShown;
    bool signOutConfirmed = false;
    // Token refreshes that reached the test's refresh server, which never answers.
    std::atomic<int> refreshRequests = 0;
    ModelJournal journal = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> background = std::make_shared<ManualExecutor>();
    // The notices' queue; the background unless a test watches it on its own.
    std::shared_ptr<ManualExecutor> noticeQueue = background;
    std::shared_ptr<RecordingModelFlows> flows = std::make_shared<RecordingModelFlows>();
    std::shared_ptr<ScriptedCredentialStore> store = std::make_shared<ScriptedCredentialStore>();
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    ScriptedRecordingsFolderProbe folders;
    ManualScheduleAfter timers;
    ManualScheduleRepeating repeatingTimers;
    std::vector<std::string> openedURLs;
    int terminations = 0;
    // The Settings window and the notification settings the next model is built with; nothing: the
    // shared window controller's, and none.
    std::function<bool(MenuBarModel&)> openSettingsWindow;
    std::optional<SettingsLauncher> notificationSettings;
    // The updater the model finds running; nothing: none runs, as in a test build.
    std::shared_ptr<SoftwareUpdating> updater;
    std::shared_ptr<ManualHaloDelayScheduler> signInDwell = std::make_shared<ManualHaloDelayScheduler>();
    Instant clockNow = Instant(std::chrono::seconds(1'800'000'000));
    ModelDependencies::CallSilence silence;
    std::shared_ptr<std::vector<std::shared_ptr<FakeMeetingPolling>>> pollers =
        std::make_shared<std::vector<std::shared_ptr<FakeMeetingPolling>>>();
    std::shared_ptr<std::vector<std::shared_ptr<FakeRealtimeWaking>>> wakeSignals =
        std::make_shared<std::vector<std::shared_ptr<FakeRealtimeWaking>>>();
    std::vector<std::shared_ptr<FakeCaptureSession>> sessions;
    bool uploadsNow = false;
    std::unique_ptr<MenuBarModel> model;

  private:
    std::optional<std::string> previousDataHome_;
};

}  // namespace ruzovired::testing
