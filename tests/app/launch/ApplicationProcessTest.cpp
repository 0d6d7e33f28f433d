// The application's executable run as the desktop runs it: child processes, real signals, a real
// instance socket.
#include <signal.h>

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "LaunchTestPlist.h"
#include "LaunchTestSupport.h"
#include "auth/CredentialItem.h"
#include "auth/KeychainCredentialStore.h"
#include "auth/URLSessionTransport.h"
#include "common/DevServerPairing.h"
#include "common/DevServerProcess.h"
#include "common/KeyringSession.h"
#include "common/TempDir.h"
#include "configuration/DevelopmentTrust.h"
#include "consent/AuthorizationStore.h"
#include "launch/InstanceElection.h"
#include "launch/InstanceForwarder.h"
#include "launch/InstanceServer.h"
#include "servers/LoopbackClient.h"
#include "servers/LoopbackServer.h"
#include "storage/KeychainRecordingKeyStore.h"
#include "storage/RecordingRole.h"
#include "storage/RecordingStore.h"
#include "support/Uuid.h"

#ifndef ORVIK_APP_EXECUTABLE
#error "the build names the application's executable in ORVIK_APP_EXECUTABLE"
#endif
#ifndef ORVIK_DEV_SERVER
#error "the build names the development server in ORVIK_DEV_SERVER and its scenario in ORVIK_DEV_SCENARIO"
#endif
#ifndef ORVIK_APP_SCRATCH
#error "the build names a scratch folder beside the executable in ORVIK_APP_SCRATCH"
#endif

namespace ruzovired {
namespace {

// A copy of the executable (a hard link, so it reads an Info.plist of the test's own beside it) and
// private homes for everything it writes.
class ApplicationProcess : public ::testing::Test {
  protected:
    ApplicationProcess() {
        testing::launchTestApplication();
        std::filesystem::create_directories(ORVIK_APP_SCRATCH);
        char pattern[] = ORVIK_APP_SCRATCH "/bundle-XXXXXX";
        bundle = mkdtemp(pattern);
        executable = bundle / "OrvikRuzovired";
        std::error_code linkFailed;
        std::filesystem::create_hard_link(ORVIK_APP_EXECUTABLE, executable, linkFailed);
        if (linkFailed) {
            std::filesystem::copy_file(ORVIK_APP_EXECUTABLE, executable);
        }
        std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
        writePlist(testing::launchTestPlist(true));
    }
    ~ApplicationProcess() override {
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished(-1);
        }
        std::error_code ignored;
        std::filesystem::remove_all(bundle, ignored);
    }

    void writePlist(const std::string& text) { std::ofstream(bundle / "Info.plist") << text; }

    // Starts the child with the test's private homes, and `extra` on top of this process's environment.
    void start(const QStringList& arguments, const QProcessEnvironment& extra = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(extra);
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
        for (const char* name :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
            environment.insert(name, QString::fromStdString((home.path() / name).string()));
        }
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // No system bus: sleep goes unobserved, which must not stop the launch.
        environment.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent");
        child.setProcessEnvironment(environment);
        child.start(QString::fromStdString(executable.string()), arguments);
        ASSERT_TRUE(child.waitForStarted(-1));
    }

    // Runs the child to its end; its status, or -1 when it crashed.
    int finish() {
        testing::turnLoopUntil([&] { return child.state() == QProcess::NotRunning; });
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    }

    // Whether the running child answered on its instance socket, as a later launch would ask it;
    // false as soon as it has ended. An answer means its event loop runs.
    bool answersOnItsInstanceSocket() {
        testing::turnLoopUntil([&] {
            return child.state() != QProcess::Running || InstanceForwarder::forward(instanceSocket(), {});
        });
        return child.state() == QProcess::Running;
    }

    // The first line the program wrote to standard error itself; system-log lines follow it there
    // when no journal is reachable.
    std::string firstErrorLine() {
        const std::string text = child.readAllStandardError().toStdString();
        return text.substr(0, text.find('\n') + 1);
    }

    std::filesystem::path instanceSocket() const {
        return runtime.path() / "ai.brenvale.ruzovired" / "instance.sock";
    }

    std::filesystem::path bundle;
    std::filesystem::path executable;
    testing::TempDir runtime;
    testing::TempDir home;
    QProcess child;
};

TEST_F(ApplicationProcess, anInfoPlistWithoutTheApiBaseIsRefusedWithStatusOne) {
    writePlist(testing::launchTestPlist(false));
    start({});
    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(
        firstErrorLine(),
        "Refusing to launch: the bundled Info.plist failed validation — Info.plist is missing required key "
        "ORVIKAPIBaseURL. Rebuild with CMake, which checks the same rules when it builds.\n");
}

TEST_F(ApplicationProcess, theSnapshotModeEndsWithStatusZeroEvenWithAnInvalidInfoPlist) {
    writePlist(testing::launchTestPlist(false));
    // One surface shows the mode ran; the whole catalogue is the snapshot tests' to check.
    QProcessEnvironment oneSurface;
    oneSurface.insert("ORVIK_SNAPSHOT_SURFACE", "library-browsing");
    start({"--snapshot", QString::fromStdString(home.path().string())}, oneSurface);
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(firstErrorLine(), "");
    EXPECT_EQ(child.readAllStandardOutput().toStdString(),
              "wrote " + (home.path() / "library-browsing.png").string() + "\n");
}

TEST_F(ApplicationProcess, aSecondLaunchHandsItsCallbackToTheRunningInstanceAndEndsWithStatusZero) {
    auto running = InstanceElection::elect(runtime.path());
    std::vector<std::string> received;
    InstanceServer server([&](std::vector<std::string> urls) { received = std::move(urls); });
    ASSERT_TRUE(server.listen(*running.socketPath()));
    start({"orvik://auth-callback?code=x&state=y"});
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(received, std::vector<std::string>{"orvik://auth-callback?code=x&state=y"});
}

TEST_F(ApplicationProcess, aSecondLaunchThatGetsNoAnswerEndsWithStatusOne) {
    // The lock is held, nobody listens.
    const auto running = InstanceElection::elect(runtime.path());
    start({"orvik://auth-callback?code=x&state=y"});
    EXPECT_EQ(finish(), 1);
}

TEST_F(ApplicationProcess, aTestBuildRunsWithoutTheUpdaterAndSigtermEndsItWithStatusZero) {
    writePlist(testing::launchTestPlist(true, "<key>ORVIKUpdateChannel</key><string>dev</string>"));
    start({});
    ASSERT_TRUE(answersOnItsInstanceSocket()) << child.readAllStandardError().toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(child.processId()), SIGTERM), 0);
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(firstErrorLine(), "OrvikRuzovired: updater off: test build (ORVIKUpdateChannel)\n");
}

TEST_F(ApplicationProcess, anUpdateKeyThatIsNotAnEd25519KeyIsReportedAndTheApplicationRuns) {
    writePlist(testing::launchTestPlist(
        true,
        "<key>ORVIKUpdateFeedPublicKey</key><string>AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==</string>"));
    start({});
    ASSERT_TRUE(answersOnItsInstanceSocket()) << child.readAllStandardError().toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(child.processId()), SIGTERM), 0);
    EXPECT_EQ(finish(), 0);
    // System-log lines may come before it when no journal is reachable.
    const std::string standardError = child.readAllStandardError().toStdString();
    EXPECT_NE(
        ("\n" + standardError)
            .find("\nOrvikRuzovired: updater failed to start: Info.plist key ORVIKUpdateFeedPublicKey is not "
                  "an Ed25519 public key\n"),
        std::string::npos)
        << standardError;
}

// The application over the desktop keyring (gnome-keyring on the session bus that scripts/test
// starts), under a service of the test's own that is emptied at the end.
class KeyringApplicationProcess : public ApplicationProcess {
  protected:
    void TearDown() override {
        try {
            keyring.deleteAll();
        } catch (const std::exception&) {
            // Nothing left to delete.
        }
    }

    // An Info.plist under the test's service for the given servers, with extra entries appended.
    void writeServerPlist(const std::string& apiBase, const std::string& authBase, const std::string& anonKey,
                          const std::string& extra = "") {
        writePlist(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
            "<key>CFBundleIdentifier</key><string>" +
            service + "</string><key>ORVIKAPIBaseURL</key><string>" + apiBase +
            "</string><key>ORVIKSupabaseURL</key><string>" + authBase +
            "</string><key>ORVIKSupabaseAnonKey</key><string>" + anonKey +
            "</string><key>ORVIKUpdateFeedURL</key><string>https://updates.a.example/appcast.xml</string>" +
            extra + "</dict></plist>");
    }

    std::string service = "ai.brenvale.ruzovired.process-" + Uuid::random().string();
    KeychainCredentialStore keyring{service, true};
};

// The application paired against a loopback workspace server.
class PairedApplicationProcess : public KeyringApplicationProcess {
  protected:
    void SetUp() override {
        ORVIK_REQUIRE_KEYRING_SESSION();
        for (const char* path : {"/api/ruzovired/devices", "/api/ruzovired/recordings",
                                 "/api/ruzovired/meetings", "/api/ruzovired/transcripts"}) {
            server.respond("GET", path, [](const testing::RecordedRequest&) {
                return testing::LoopbackAnswer::json(200, "{}");
            });
        }
        server.respond("GET", "/api/ruzovired/revocations", [](const testing::RecordedRequest&) {
            return testing::LoopbackAnswer::json(200, R"({"revocations":[]})");
        });
        keyring.save(CredentialItem::refreshToken, "process-refresh");
        keyring.save(CredentialItem::accessToken, "process-access");
        keyring.save(CredentialItem::deviceId, "process-device");
        keyring.save(CredentialItem::deviceSecret, "process-secret");
        keyring.save(CredentialItem::orgId, "process-org");
        writeServerPlist(server.baseURL() + "/", "https://127.0.0.1:9/", "anon");
    }

    bool serverSaw(std::string_view path) {
        return testing::turnLoopUntil([&] { return server.requestCount("GET", path) > 0; });
    }
    // Starts the upload agent as the application does, with the child's environment; true once it
    // listens.
    bool startUploadAgent() {
        QProcess agent;
        agent.setProcessEnvironment(child.processEnvironment());
        agent.setStandardOutputFile(QProcess::nullDevice());
        agent.setStandardErrorFile(QProcess::nullDevice());
        agent.start(QString::fromStdString(executable.string()), {"--upload-agent"});
        return agent.waitForFinished(-1) && agent.exitStatus() == QProcess::NormalExit &&
               agent.exitCode() == 0;
    }
    // What the child wrote to standard error so far.
    std::string errors() {
        errorText += child.readAllStandardError().toStdString();
        return errorText;
    }

    testing::LoopbackServer server;
    std::string errorText;
};

TEST_F(PairedApplicationProcess, aPairedLaunchReachesTheWorkspaceAndSigtermEndsIt) {
    start({});
    for (const char* path :
         {"/api/ruzovired/devices", "/api/ruzovired/revocations", "/api/ruzovired/meetings"}) {
        EXPECT_TRUE(serverSaw(path)) << path;
    }
    ASSERT_EQ(::kill(static_cast<pid_t>(child.processId()), SIGTERM), 0);
    EXPECT_EQ(finish(), 0);
}

// A finalized recording of the application's store, elected and bound to an authorization in its
// ledger: what the start-up replay uploads at once. Its "me" channel is `bytes` plain bytes.
void electedRecordingOfTheApplication(const std::filesystem::path& dataHome, std::int64_t bytes) {
    const auto root = dataHome / "ai.brenvale.ruzovired" / "recordings";
    std::filesystem::create_directories(root);
    RecordingStore store(root, KeychainRecordingKeyStore::system());
    const auto id = store.begin("evt-quit", std::nullopt).id;
    store.appendChannel(RecordingChannel::me, id,
                        std::vector<std::uint8_t>(static_cast<std::size_t>(bytes), std::uint8_t{0x41}));
    store.finalize(id, 60);
    store.bindAuthorization(id, "auth-quit", "mtg-quit", std::nullopt);
    store.setRole(RecordingRole::elected, id);
    const auto now = std::chrono::system_clock::now();
    AuthorizationStore(root / "authorizations.json")
        .save(RecordingAuthorization{"auth-quit", "mtg-quit", std::nullopt, now - std::chrono::hours(1),
                                     now + std::chrono::hours(4), false, std::nullopt, std::nullopt},
              "evt-quit");
}

TEST_F(PairedApplicationProcess, aSigtermWithAPutInFlightHandsItToTheAgentAndTheBodyArrivesAfterTheExit) {
    constexpr std::int64_t kQuitBytes = 1 << 20;
    electedRecordingOfTheApplication(home.path() / "XDG_DATA_HOME", kQuitBytes);
    server.respond("POST", "/api/ruzovired/audio/presign", [this](const testing::RecordedRequest& request) {
        const auto body = nlohmann::json::parse(request.body);
        const std::string channel = body.at("channel");
        return testing::LoopbackAnswer::json(
            200, nlohmann::json{{"uploadId", body.at("uploadId")},
                                {"objectKey", "k/" + channel},
                                {"signedUrl", server.baseURL() + "/put/" + channel},
                                {"channel", channel}}
                     .dump());
    });
    server.sinkPuts("/put/me", testing::PutSink{200, 64 * 1024, std::nullopt, std::nullopt});
    start({});
    const auto held = [&] { return server.waitForPaused(1, std::chrono::milliseconds(0)); };
    testing::turnLoopUntil([&] { return held() || child.state() != QProcess::Running; });
    ASSERT_TRUE(held()) << "the PUT is held by the server\n" << errors();
    // The agent is up already, as after any earlier upload: the hand-off's one-second check then
    // measures the hand-over, not the start of a second sanitized process on a loaded machine, which
    // can take longer and leaves the body to the next launch.
    ASSERT_TRUE(startUploadAgent());

    ASSERT_EQ(::kill(static_cast<pid_t>(child.processId()), SIGTERM), 0);
    EXPECT_EQ(finish(), 0) << "the process ends while its PUT is held";
    EXPECT_NE(errors().find("upload: quit hand-off — 1 re-issued on the background session, 0 left for the "
                            "next launch"),
              std::string::npos)
        << errors();

    const bool arrived = testing::turnLoopUntil([&] {
        server.releasePaused();
        const auto puts = server.sunkPuts();
        return std::any_of(puts.begin(), puts.end(), [](const testing::SunkPut& put) {
            return put.complete && put.length == kQuitBytes;
        });
    });
    EXPECT_TRUE(arrived) << "the upload agent finished the body after the application ended\n" << errors();
}

TEST_F(PairedApplicationProcess, aLaterLaunchsCallbackReachesTheModelWithoutItsQueryInTheLog) {
    start({});
    ASSERT_TRUE(serverSaw("/api/ruzovired/devices"));
    ASSERT_TRUE(InstanceForwarder::forward(instanceSocket(), {"orvik://auth-callback?code=x&state=y"}));
    EXPECT_TRUE(testing::turnLoopUntil([&] {
        return errors().find("handleOpenURL: scheme=orvik host=auth-callback") != std::string::npos;
    }));
    ASSERT_EQ(::kill(static_cast<pid_t>(child.processId()), SIGTERM), 0);
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(errors().find("code="), std::string::npos);
}

// The application against the development server as scripts/run starts it: the computer is signed in
// and registered through the core's own clients, which leave the five keyring items the application
// then finds. A build that configures a development authority checks the realtime socket's
// certificate against it, so the server serves from that authority's folder; a build without one
// checks it against the system's authorities, and the test names the server's authority as those
// (OpenSSL's SSL_CERT_FILE) for the child alone. The workspace API is plain http on the loopback, as
// in the development run.
class DevServerApplicationProcess : public KeyringApplicationProcess {
  protected:
    void SetUp() override {
        ORVIK_REQUIRE_KEYRING_SESSION();
        ASSERT_TRUE(server.waitUntilReady()) << server.logText();
        paired = testing::DevServerPairing::pair(
            server, std::make_shared<URLSessionTransport>(DevelopmentTrust(server.authority())), keyring);
        writeServerPlist(server.apiBase(), server.authBase(), testing::LoopbackClient::anonKey,
                         "<key>ORVIKUpdateChannel</key><string>dev</string>");
    }

    bool serverLogged(const std::string& line) {
        return testing::turnLoopUntil(
            [&] { return server.logText().find(line + "\n") != std::string::npos; });
    }

    static std::optional<std::filesystem::path> configuredAuthorityFolder() {
        const std::filesystem::path configured = ORVIK_CONFIGURED_DEV_TRUSTED_CA;
        return configured.empty() ? std::nullopt : std::optional(configured.parent_path());
    }

    testing::TempDir serverFolder;
    testing::DevServerProcess server{serverFolder.path(), ORVIK_DEV_SERVER, ORVIK_DEV_SCENARIO,
                                     configuredAuthorityFolder()};
    testing::DevServerPairing paired;
};

TEST_F(DevServerApplicationProcess, aSignedInComputerPollsItsMeetingAndJoinsItsChannelOverWss) {
    QProcessEnvironment trustingTheServer;
    trustingTheServer.insert("SSL_CERT_FILE", QString::fromStdString(server.authority().string()));
    start({}, trustingTheServer);
    EXPECT_TRUE(serverLogged("orvik-dev-server: GET /api/ruzovired/meetings 200")) << server.logText();
    EXPECT_TRUE(
        serverLogged("orvik-dev-server: realtime join realtime:org:" + paired.orgId + ":meetings signed-in"))
        << server.logText();
    ASSERT_EQ(::kill(static_cast<pid_t>(child.processId()), SIGTERM), 0);
    EXPECT_EQ(finish(), 0);
}

}  // namespace
}  // namespace ruzovired
