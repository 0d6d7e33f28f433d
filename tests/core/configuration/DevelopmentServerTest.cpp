#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "auth/DeviceRegistration.h"
#include "auth/OrgDirectory.h"
#include "auth/PKCEPairing.h"
#include "auth/RuzoviredRequest.h"
#include "auth/TransportError.h"
#include "auth/URLRequest.h"
#include "auth/URLSessionTransport.h"
#include "auth/doubles/InMemoryCredentialStore.h"
#include "common/TempDir.h"
#include "configuration/AppEnvironment.h"
#include "configuration/DevelopmentTrust.h"
#include "consent/AuthorizationClient.h"
#include "meetings/feed/MeetingsResponse.h"
#include "meetings/realtime/BeastRealtimeSocket.h"
#include "meetings/realtime/RealtimeWakeSignal.h"
#include "recordings/AvailabilityReporter.h"
#include "servers/LoopbackClient.h"
#include "servers/LoopbackServer.h"
#include "upload/AudioUploader.h"
#include "upload/PollSnapshot.h"

extern char** environ;

namespace ruzovired {
namespace {

const nlohmann::json& devScenario() {
    static const nlohmann::json scenario = [] {
        std::ifstream in(ORVIK_DEV_SCENARIO);
        return nlohmann::json::parse(in);
    }();
    return scenario;
}

// The development server started as scripts/run starts it, on two free ports and a scratch
// certificate folder; stopped by its pid at the end. Its standard error goes to a file.
class DevServerProcess {
  public:
    explicit DevServerProcess(const std::filesystem::path& folder)
        : tls(folder / "tls"), log(folder / "server.log") {
        apiPort = testing::LoopbackServer::unusedPort();
        do {
            authPort = testing::LoopbackServer::unusedPort();
        } while (authPort == apiPort);
        std::vector<std::string> arguments{ORVIK_DEV_SERVER,
                                           "--api-port",
                                           std::to_string(apiPort),
                                           "--auth-port",
                                           std::to_string(authPort),
                                           "--tls",
                                           tls.string(),
                                           "--scenario",
                                           ORVIK_DEV_SCENARIO};
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ready[1]);
        output_ = ready[0];
        if (spawned != 0) {
            pid_ = -1;
            throw std::runtime_error("cannot start the development server");
        }
    }
    ~DevServerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        close(output_);
    }
    DevServerProcess(const DevServerProcess&) = delete;
    DevServerProcess& operator=(const DevServerProcess&) = delete;

    // Whether the server announced that it listens before the (generous) deadline.
    bool waitUntilReady() const {
        std::string seen;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (seen.find("orvik-dev-server: ready\n") == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd readable{output_, POLLIN, 0};
            char buffer[256];
            if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
                return false;
            }
            const auto got = read(output_, buffer, sizeof buffer);
            if (got <= 0) {
                return false;
            }
            seen.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }

    std::string logText() const {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string apiBase() const { return "http://127.0.0.1:" + std::to_string(apiPort) + "/"; }
    std::string authBase() const { return "https://127.0.0.1:" + std::to_string(authPort) + "/"; }

    std::filesystem::path tls;
    std::filesystem::path log;
    int apiPort = 0;
    int authPort = 0;

  private:
    pid_t pid_ = -1;
    int output_ = -1;
};

class DevelopmentServerRun : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.waitUntilReady()) << server.logText(); }

    AppEnvironment environment() const {
        return AppEnvironment::from({{"CFBundleIdentifier", "ai.brenvale.ruzovired"},
                                     {"ORVIKAPIBaseURL", server.apiBase()},
                                     {"ORVIKUpdateFeedURL", "https://updates.example.test/appcast.xml"},
                                     {"ORVIKSupabaseURL", server.authBase()},
                                     {"ORVIKSupabaseAnonKey", testing::LoopbackClient::anonKey}});
    }

    std::filesystem::path authority() const { return server.tls / "ca.pem"; }

    static HTTPResponse get(URLSessionTransport& transport, const std::string& url) {
        URLRequest request;
        request.url = url;
        request.method = "GET";
        request.timeoutInterval = 30;
        return transport.send(request);
    }

    // The sign-in as the browser plays it: the authorize URL, then each redirect up to the one
    // that leaves the web for the application.
    std::string browserSignIn(PKCEPairing& pairing, URLSessionTransport& transport) const {
        std::string url = pairing.begin();
        for (int hop = 0; hop < 4 && url.rfind("orvik:", 0) != 0; ++hop) {
            const auto response = get(transport, url);
            EXPECT_EQ(response.status, 302) << url;
            url = response.header("Location").value_or("");
        }
        return url;
    }

    struct PairedComputer {
        PairingTokens tokens;
        std::string orgId;
        std::string deviceId;
        std::shared_ptr<InMemoryCredentialStore> store;
    };

    // The whole pairing as the application runs it: the browser sign-in, the code exchange, the
    // workspace directory and the registration. No store when a step failed.
    PairedComputer signInAndRegister() const {
        const auto pairing = PKCEPairing::configured(environment(), trusting);
        const std::string callback = browserSignIn(*pairing, *trusting);
        EXPECT_EQ(callback.rfind("orvik://auth-callback?code=", 0), 0U) << callback;
        const auto exchanged = pairing->handleCallback(callback);
        if (!std::holds_alternative<PairingTokens>(exchanged)) {
            ADD_FAILURE() << "the code exchange failed";
            return {};
        }
        PairedComputer paired{std::get<PairingTokens>(exchanged), {}, {}, nullptr};
        const Url apiBase = *Url::parse(server.apiBase());
        const auto orgs = OrgDirectory::fetch(apiBase, paired.tokens.accessToken, std::nullopt, *trusting);
        if (!std::holds_alternative<std::vector<RuzoviredOrg>>(orgs)) {
            ADD_FAILURE() << "the workspace directory failed";
            return {};
        }
        paired.orgId = std::get<std::vector<RuzoviredOrg>>(orgs).at(0).id;
        auto store = std::make_shared<InMemoryCredentialStore>();
        store->save(CredentialItem::refreshToken, paired.tokens.refreshToken);
        const auto registered =
            DeviceRegistration::registerDevice(apiBase, paired.tokens.accessToken, paired.orgId,
                                               "Test computer", "0.1.0", *store, std::nullopt, *trusting);
        const auto* done = registered.as<PairingOutcome::Paired>();
        if (done == nullptr) {
            ADD_FAILURE() << "the registration failed";
            return {};
        }
        paired.deviceId = done->credentials.deviceId;
        paired.store = std::move(store);
        return paired;
    }

    // The API client of the paired computer, with the application's transport; it never retries.
    std::shared_ptr<OrvikAPIClient> apiClient(const PairedComputer& paired) {
        clients.push_back(std::make_unique<testing::LoopbackClient>(*Url::parse(server.authBase()),
                                                                    paired.store, trusting));
        return clients.back()->client(0, std::nullopt, server.apiBase());
    }

    testing::TempDir folder;
    DevServerProcess server{folder.path()};
    std::vector<std::unique_ptr<testing::LoopbackClient>> clients;
    std::shared_ptr<URLSessionTransport> trusting =
        std::make_shared<URLSessionTransport>(DevelopmentTrust(server.tls / "ca.pem"));
};

TEST_F(DevelopmentServerRun, keepsItsCertificatesInAPrivateFolderWithoutTheAuthorityKey) {
    struct stat status {};
    ASSERT_EQ(stat(server.tls.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700U);
    std::vector<std::string> keyFiles;
    for (const auto& entry : std::filesystem::directory_iterator(server.tls)) {
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().find("PRIVATE KEY") != std::string::npos) {
            keyFiles.push_back(entry.path().filename().string());
            ASSERT_EQ(stat(entry.path().c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0600U);
        }
    }
    // The server's own key alone: the authority's never reaches the disk.
    EXPECT_EQ(keyFiles, std::vector<std::string>{"server-key.pem"});
}

TEST_F(DevelopmentServerRun, itsCertificateIsRefusedWithoutTheDevelopmentAuthority) {
    URLSessionTransport untrusting;
    try {
        get(untrusting, server.authBase() + "auth/v1/authorize");
        ADD_FAILURE() << "the request went through";
    } catch (const TransportError& error) {
        EXPECT_EQ(error.cause(), "URLError.-1202");
    }
    const auto socketURL = RealtimeWakeSignal::socketURL(server.authBase(), testing::LoopbackClient::anonKey);
    ASSERT_TRUE(socketURL);
    EXPECT_THROW(BeastRealtimeSocket::connect(*socketURL, {}, DevelopmentTrust()), RealtimeSocketError);
}

TEST_F(DevelopmentServerRun, signsInRegistersThisComputerAndServesTheScenarioMeeting) {
    const auto paired = signInAndRegister();
    ASSERT_TRUE(paired.store);
    EXPECT_EQ(paired.orgId, devScenario()["workspace"]["id"]);
    EXPECT_NE(server.logText().find("device registered: platform=linux"), std::string::npos);

    const auto polled = apiClient(paired)->send(RuzoviredRequest(RuzoviredEndpoint::meetings));
    const auto feed = MeetingsResponse::decode(nlohmann::json::parse(polled.body));
    const auto& expected = devScenario()["meeting"];
    ASSERT_EQ(feed.meetings.size(), 1U);
    EXPECT_EQ(feed.meetings[0].externalId, expected["row"]["externalId"]);
    EXPECT_EQ(feed.meetings[0].title, expected["row"]["title"]);
    ASSERT_TRUE(feed.serverNow && feed.meetings[0].startsAt);
    const auto ahead = *feed.meetings[0].startsAt - *feed.serverNow;
    EXPECT_GT(ahead, std::chrono::seconds(0));
    EXPECT_LE(ahead, std::chrono::seconds(expected["startsInSeconds"].get<int>()));

    const auto socketURL = RealtimeWakeSignal::socketURL(server.authBase(), testing::LoopbackClient::anonKey);
    const auto socket = BeastRealtimeSocket::connect(*socketURL, {}, DevelopmentTrust(authority()));
    socket->send(RealtimeWakeSignal::joinFrame(paired.tokens.accessToken, paired.orgId));
    const auto reply = nlohmann::json::parse(socket->receive());
    EXPECT_EQ(reply["event"], "phx_reply");
    EXPECT_EQ(reply["payload"]["status"], "ok");
    socket->close();
}

TEST_F(DevelopmentServerRun, authorizesElectsAndTakesTheUploadOfTheScenarioMeeting) {
    const auto paired = signInAndRegister();
    ASSERT_TRUE(paired.store);
    const auto api = apiClient(paired);
    const auto& expected = devScenario()["meeting"];
    const std::string externalId = expected["row"]["externalId"];

    const auto authorization =
        AuthorizationClient(api, std::nullopt, paired.deviceId).mint(externalId, 1, true);
    EXPECT_EQ(authorization.meetingId, expected["serverId"]);
    EXPECT_GT(authorization.expiresAt, std::chrono::system_clock::now());

    const auto election = AvailabilityReporter(api, paired.deviceId)
                              .report({{"meetingId", authorization.meetingId},
                                       {"durationSeconds", 60},
                                       {"channelHealth", nlohmann::ordered_json::object()},
                                       {"deviceId", paired.deviceId}});
    EXPECT_EQ(election.kind(), AvailabilityReporter::Outcome::Kind::recorder);
    EXPECT_EQ(election.electedDeviceId(), paired.deviceId);

    // Each channel: presign, the PUT to the signed URL, finalize with the byte count the server took.
    for (const auto channel : {RecordingChannel::me, RecordingChannel::them}) {
        const std::string audio(1000 + 500 * static_cast<int>(channel), 'a');
        const auto presigned = AudioUploader::presign(
            *api, {channel, ChannelUpload::fresh(), static_cast<std::int64_t>(audio.size()),
                   authorization.meetingId, externalId, authorization.authorizationId});
        URLRequest put;
        put.url = presigned.signedUrl.string();
        put.method = "PUT";
        put.body = audio;
        put.timeoutInterval = 30;
        EXPECT_EQ(trusting->send(put).status, 200);
        EXPECT_EQ(AudioUploader::finalize(*api, presigned.entry.uploadId, authorization.authorizationId,
                                          std::nullopt),
                  static_cast<std::int64_t>(audio.size()));
    }

    const auto polled = api->send(RuzoviredRequest(RuzoviredEndpoint::recordingsPoll));
    const auto snapshot = PollSnapshot::decode(polled.body);
    ASSERT_EQ(snapshot.notes.size(), 1U);
    EXPECT_EQ(snapshot.notes[0].meetingId, authorization.meetingId);
}

struct RedirectCase {
    const char* name;
    const char* redirect;
};

class DevelopmentServerRedirects : public DevelopmentServerRun,
                                   public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(DevelopmentServerRedirects, sendsSignInCodesToTheWorkspaceSignInPageAlone) {
    PKCEPairing pairing(joinURL(*Url::parse(server.authBase()), "auth/v1/authorize"),
                        joinURL(*Url::parse(server.authBase()), "auth/v1/token"),
                        testing::LoopbackClient::anonKey, "orvik://auth-callback", GetParam().redirect,
                        "google", trusting);
    const auto response = get(*trusting, pairing.begin());
    EXPECT_EQ(response.status, 400);
    EXPECT_FALSE(response.header("Location"));
}

INSTANTIATE_TEST_SUITE_P(
    Redirects, DevelopmentServerRedirects,
    ::testing::Values(RedirectCase{"anotherHost", "https://a.example/ruzovired/callback"},
                      RedirectCase{"theApplicationDirectly", "orvik://auth-callback"},
                      RedirectCase{"anotherPortOfTheLoopback", "http://127.0.0.1:9/ruzovired/callback"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruzovired
