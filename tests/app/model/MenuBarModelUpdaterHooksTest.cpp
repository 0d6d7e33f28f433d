// The model's two hooks into the updates side: the recording state that holds the updater's
// relaunch gate, and the first client-too-old refusal of its server clients, which reaches the
// presenter its composition passed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/model/ModelTestFixture.h"
#include "auth/APIError.h"
#include "auth/RuzoviredRequest.h"
#include "auth/doubles/InMemoryCredentialStore.h"
#include "common/EventLoopWait.h"
#include "diagnostics/RecordingEventLog.h"
#include "model/ModelDependencies.h"
#include "servers/LoopbackServer.h"
#include "support/QtEventLoopExecutor.h"
#include "updates/ClientTooOldWindowController.h"
#include "updates/Updater.h"

namespace ruzovired::testing {
namespace {

// The updater the application starts, checking nothing on its own; its feed is on a closed port.
std::shared_ptr<Updater> startedHooksUpdater() {
    // The updater is shared by the whole process, so it is started once and later callers get the
    // same one.
    if (!Updater::shared()) {
        const PlistDictionary info = {
            {"CFBundleIdentifier", "ai.brenvale.ruzovired"},
            {"CFBundleShortVersionString", "0.4.2"},
            {"CFBundleVersion", "4002"},
            {"ORVIKAPIBaseURL", "https://api.example.com"},
            {"ORVIKSupabaseURL", "https://auth.example.com"},
            {"ORVIKSupabaseAnonKey", "anon"},
            {"ORVIKUpdateFeedURL", "https://127.0.0.1:9/appcast.xml"},
            {"ORVIKUpdateFeedPublicKey", "LticYGn3fhrA65UjlLM4Kp39r+clBj3GVMfMGCvzyAA="},
            {"ORVIKUpdateAutomaticChecks", false},
        };
        // Neither callback does anything, so a relaunch or a log line from the updater has no
        // effect on the test program.
        Updater::start(
            info, [] {}, [](std::string_view) {});
    }
    return Updater::shared();
}

// An application object for the main-thread posts of the updater and the presenter, unless the
// program has one already.
class HooksApplication {
  public:
    // Qt allows one application object per process, so an existing one is used and left alone.
    HooksApplication() {
        if (!QCoreApplication::instance())
            application_.emplace(argc_, argv_);
    }

  private:
    // QCoreApplication keeps references to argc and argv, so they are members declared before
    // application_: built first and destroyed after it.
    int argc_ = 1;
    // Fourteen characters and the terminating null. The array is writable because argv takes
    // char*, not a string literal.
    char name_[15] = "test_app_model";
    char* argv_[2] = {name_, nullptr};
    std::optional<QCoreApplication> application_;
};

class MenuBarModelUpdaterHooks : public ModelTestFixture {
  protected:
    HooksApplication application;
};

// A presenter of the test's own in place of the process's window, with the builds it presented.
class ModelClientTooOld : public ::testing::Test {
  protected:
    ModelClientTooOld() {
        // Replaces the step that would show a window and notes the minimum build of each refusal
        // instead.
        presenter.present = [this](const ClientTooOld& refusal) {
            presentedBuilds.push_back(refusal.minBuild);
        };
    }

    HooksApplication application;
    // Declared after the application object, so it is destroyed while that object still exists.
    ClientTooOldPresenter presenter;
    std::vector<std::optional<std::int64_t>> presentedBuilds;
};

TEST_F(MenuBarModelUpdaterHooks, TheRelaunchGateHoldsExactlyWhileAMeetingIdAndARunningSessionAreSet) {
    const auto updater = startedHooksUpdater();
    ASSERT_TRUE(updater);
    // This gate belongs to the shared updater and outlives each case, so every case has to leave
    // it released for the next.
    auto& gate = updater->relaunchDelegate().gate();
    struct Case {
        const char* name;
        bool meetingId;
        bool session;
        bool running;
        bool recording;
    };
    // Each of the last three cases lacks exactly one condition: a running session, any session, or
    // a meeting id. None of them may hold the gate.
    const Case cases[] = {
        {"meetingAndRunningSession", true, true, true, true},
        {"meetingAndStoppedSession", true, true, false, false},
        {"meetingWithoutSession", true, false, false, false},
        {"runningSessionWithoutMeeting", false, true, true, false},
    };
    auto& model = build();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<FakeCaptureSession> session;
        if (c.session) {
            session = std::make_shared<FakeCaptureSession>();
            // Set before the session is handed to the model, so the model sees the right state as
            // soon as it gets it.
            session->running = c.running;
        }
        model.setRecordingSession(session);
        model.setRecordingMeetingId(c.meetingId ? std::optional<std::string>("evt-hooks") : std::nullopt);
        int installs = 0;
        // While a recording holds the gate, it keeps the install callback and answers true;
        // otherwise it answers false and does not keep it.
        EXPECT_EQ(gate.shouldPostpone([&installs] { ++installs; }), c.recording);

        // The end of the recording, by either setter, hands the held install back once.
        model.setRecordingMeetingId(std::nullopt);
        // By now the cleared meeting id has already ended the recording, so this second setter
        // must not run the install again.
        model.setRecordingSession(nullptr);
        // The install comes back through the event loop, hence the wait. With no recording the
        // expected count is 0, which holds at once.
        EXPECT_TRUE(waitUntil([&] { return installs == (c.recording ? 1 : 0); }));
        // Proves that the gate is open again before the next case begins.
        EXPECT_FALSE(gate.shouldPostpone([] {}));
    }
}

TEST_F(ModelClientTooOld, TheFirstRefusalOfTheApplicationsServerClientsReachesThePresenterItWasBuiltWith) {
    LoopbackServer server;
    // Status 426 is Upgrade Required; the body carries the minimum build that has to arrive at the
    // presenter.
    server.respond("GET", "/api/ruzovired/meetings", [](const RecordedRequest&) {
        return LoopbackAnswer::json(426, R"({"error":"client_too_old","min_build":4100})");
    });
    const auto env =
        AppEnvironment(*Url::parse(server.baseURL() + "/"), *Url::parse("https://a.example/appcast.xml"),
                       *Url::parse("https://127.0.0.1:9/"), "hooks-anon", std::nullopt, std::nullopt,
                       "ai.brenvale.ruzovired");
    // The hook is passed while the dependencies are composed, so clients made from them later
    // report to this presenter. It posts to Qt's main executor, while the model's own two
    // executors are manual and are not run here.
    auto deps = ModelDependencies::production(
        std::make_shared<ManualExecutor>(), std::make_shared<ManualExecutor>(), env, DevelopmentTrust(),
        ClientTooOldWindowController::latchHook(QtEventLoopExecutor::main(), presenter));
    auto store = std::make_shared<InMemoryCredentialStore>();
    // A full set of stored credentials lets the request go out as a paired device and reach the
    // server's answer.
    store->save(CredentialItem::accessToken, "hooks-access");
    store->save(CredentialItem::orgId, "hooks-org");
    store->save(CredentialItem::deviceId, "hooks-device");
    store->save(CredentialItem::deviceSecret, "hooks-secret");
    const auto client = deps.makeAPIClient(
        env, store, deps.makeTokenRefresher(env, store, std::make_shared<RecordingEventLog>()), 0);

    try {
        client->send(RuzoviredRequest(RuzoviredEndpoint::meetings));
        // Reached only if send returns normally, which would mean that the 426 was not turned into
        // an error.
        ADD_FAILURE() << "the refusal went unnoticed";
    } catch (const APIError& error) {
        EXPECT_EQ(error.status(), 426);
    }
    // The caller gets its exception straight away, but the presenter is reached by a post to the
    // main thread, so the event loop has to turn first.
    EXPECT_TRUE(waitUntil([&] { return presenter.presented; })) << "offered on the main thread";
    // Exactly one entry: the build from the body was parsed and the refusal was presented once.
    EXPECT_EQ(presentedBuilds, (std::vector<std::optional<std::int64_t>>{4100}));
    EXPECT_FALSE(ClientTooOldWindowController::presenter().presented)
        << "the process's own window stays shut";
}

}  // namespace
}  // namespace ruzovired::testing
