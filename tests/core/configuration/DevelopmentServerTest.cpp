/*
 * Starts the development server in a temporary folder and drives it with the application's own
 * clients, from pairing to the transcript. The fixture waits until the server is ready, then lends
 * the tests its helpers. A test that needs the API pairs first, because the API client works from
 * the credential store that pairing fills; then come the feed, the authorization, the election and
 * the uploads, each using ids returned by an earlier step. The scenario's JSON is both the
 * server's input and the source of many expected values. Derived fixtures start the server on a
 * changed scenario, while other tests start a second server or one that must refuse to run.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "auth/APIError.h"
#include "auth/PKCEPairing.h"
#include "auth/RuzoviredRequest.h"
#include "auth/TransportError.h"
#include "auth/URLRequest.h"
#include "auth/URLSessionTransport.h"
#include "auth/doubles/InMemoryCredentialStore.h"
#include "calendars/CalendarSelectionsClient.h"
#include "calendars/CalendarSelectionsError.h"
#include "common/DevServerPairing.h"
#include "common/DevServerProcess.h"
#include "common/TempDir.h"
#include "configuration/AppEnvironment.h"
#include "configuration/DevelopmentTrust.h"
#include "consent/AdhocMeetingClient.h"
#include "consent/AuthorizationClient.h"
#include "consent/AuthorizationError.h"
#include "meetings/feed/MeetingsResponse.h"
#include "meetings/realtime/BeastRealtimeSocket.h"
#include "meetings/realtime/RealtimeWakeSignal.h"
#include "recordings/AvailabilityReporter.h"
#include "servers/LoopbackClient.h"
#include "servers/LoopbackServer.h"
#include "servers/X509Certificates.h"
#include "support/RawValue.h"
#include "transcripts/TranscriptDeliveryLoop.h"
#include "upload/AudioUploader.h"
#include "upload/PollSnapshot.h"
#include "upload/UploadFailure.h"

namespace ruzovired {
namespace {

// Parsed at the first call and shared by reference from then on, so a test that wants a different
// scenario has to copy it. A file that cannot be read makes the parse throw.
const nlohmann::json& devScenario() {
    static const nlohmann::json scenario = [] {
        std::ifstream in(ORVIK_DEV_SCENARIO);
        return nlohmann::json::parse(in);
    }();
    return scenario;
}

// The development scenario with one of its members set, written once per name.
std::string scenarioWith(const std::string& name, const char* key, nlohmann::json value) {
    // Static, so the written files outlive this call: the caller passes only the path on, and a
    // server reads it later.
    static const testing::TempDir folder;
    // A copy, as the shared scenario must stay unchanged for the other tests.
    auto scenario = devScenario();
    scenario[key] = std::move(value);
    const auto file = folder / (name + ".json");
    // The stream is a temporary that closes at the end of this statement, so the whole text is in
    // the file before its path is returned.
    std::ofstream(file) << scenario.dump();
    return file.string();
}

// The first meetings broadcast the socket receives, read for at most 30 s; nothing when none came.
std::optional<std::string> meetingsBroadcastOn(RealtimeSocket& socket) {
    // Receiving blocks, so the time limit needs a thread of its own. When the function returns,
    // the thread's destructor requests a stop and joins: a broadcast that arrives after two
    // seconds ends the wait then, not after thirty.
    const std::jthread deadline([&socket](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        // The predicate is never true, so a spurious wakeup cannot end the wait; only the thirty
        // seconds or the stop request can.
        never.wait_for(lock, stop, std::chrono::seconds(30), [] { return false; });
        // After a stop request the socket is left open, since the caller goes on using it. After
        // the time limit it is closed, so that the pending receive ends with an error, which is
        // caught below and becomes an empty result.
        if (!stop.stop_requested())
            socket.close();
    });
    try {
        for (;;) {
            // Other frames, such as the reply to a join, are read and dropped until a meetings
            // broadcast comes.
            auto frame = socket.receive();
            if (RealtimeWakeSignal::classify(frame) == RealtimeWakeSignal::Incoming::meetingsBroadcast)
                return frame;
        }
    } catch (const RealtimeSocketError&) {
        return std::nullopt;
    }
}

// Each test gets a folder and a server of its own, so nothing one test records or changes on the
// server is seen by the next.
class DevelopmentServerRun : public ::testing::Test {
  protected:
    DevelopmentServerRun() : DevelopmentServerRun(ORVIK_DEV_SCENARIO) {}
    // Derived fixtures pass the path of a changed scenario here. It has to be complete by now, as
    // the server member is constructed with it.
    explicit DevelopmentServerRun(const std::string& scenario)
        : server{folder.path(), ORVIK_DEV_SERVER, scenario} {}

    // A fatal failure in SetUp keeps the test body from running, so no test talks to a server that
    // never got ready. The server's log is printed as the reason.
    void SetUp() override { ASSERT_TRUE(server.waitUntilReady()) << server.logText(); }

    AppEnvironment environment() const { return testing::DevServerPairing::environmentOf(server); }

    std::filesystem::path authority() const { return server.authority(); }

    static HTTPResponse get(URLSessionTransport& transport, const std::string& url) {
        return testing::DevServerPairing::get(transport, url);
    }

    // What pairing leaves behind. The store is shared because the API client works from the same
    // one, and a test can read the device secret back from it.
    struct PairedComputer {
        PairingTokens tokens;
        std::string orgId;
        std::string deviceId;
        std::shared_ptr<InMemoryCredentialStore> store;
    };

    // The one meeting of the feed the paired computer polls.
    MeetingsResponse polledFeed(const PairedComputer& paired) {
        // Each call builds a new client and asks the server again, so the answer is the feed as it
        // stands at that moment.
        const auto polled = apiClient(paired)->send(RuzoviredRequest(RuzoviredEndpoint::meetings));
        return MeetingsResponse::decode(nlohmann::json::parse(polled.body));
    }

    // The whole pairing as the application runs it, into a store of the test's own.
    PairedComputer signInAndRegister() const {
        // Pairing writes the credentials into this store through a reference. The shared pointer
        // then goes to the caller together with the tokens and ids.
        auto store = std::make_shared<InMemoryCredentialStore>();
        auto paired = testing::DevServerPairing::pair(server, trusting, *store);
        return PairedComputer{std::move(paired.tokens), std::move(paired.orgId), std::move(paired.deviceId),
                              std::move(store)};
    }

    // The API client of the paired computer, with the application's transport; it never retries.
    std::shared_ptr<OrvikAPIClient> apiClient(const PairedComputer& paired) {
        // The wrapper stays in the fixture's list until the test is over, so it outlives the
        // client handed to the test body. Several calls in one test add several wrappers and do
        // not replace earlier ones.
        clients.push_back(std::make_unique<testing::LoopbackClient>(*Url::parse(server.authBase()),
                                                                    paired.store, trusting));
        return clients.back()->client(0, std::nullopt, server.apiBase());
    }

    // The election the paired computer asks for once it has recorded the meeting.
    static AvailabilityReporter::Outcome electionOf(const std::shared_ptr<OrvikAPIClient>& api,
                                                    const PairedComputer& paired,
                                                    const std::string& meetingId) {
        // The report carries the server's meeting id, not the calendar's external id, so an
        // authorization or a mint by hand must have supplied it before.
        return AvailabilityReporter(api, paired.deviceId)
            .report({{"meetingId", meetingId},
                     {"durationSeconds", 60},
                     {"channelHealth", nlohmann::ordered_json::object()},
                     {"deviceId", paired.deviceId}});
    }

    // A channel's audio sent to where its presign points.
    static URLRequest audioPut(const std::string& url, const std::string& audio) {
        // The URL is used exactly as given. One test relies on this to send the same audio first
        // without the signature and then with it.
        URLRequest put;
        put.url = url;
        put.method = "PUT";
        put.body = audio;
        put.timeoutInterval = 30;
        return put;
    }

    // The order of these members matters. The server is constructed with the folder's path and the
    // transport with the server's authority path, so each must follow what it uses. Destruction
    // runs the other way: the server goes before the folder it works in is removed.
    testing::TempDir folder;
    testing::DevServerProcess server;
    std::vector<std::unique_ptr<testing::LoopbackClient>> clients;
    std::shared_ptr<URLSessionTransport> trusting =
        std::make_shared<URLSessionTransport>(DevelopmentTrust(server.authority()));
};

TEST_F(DevelopmentServerRun, keepsItsCertificatesInAPrivateFolderWithoutTheAuthorityKey) {
    struct stat status {};
    ASSERT_EQ(stat(server.tls.c_str(), &status), 0);
    // The mask drops the file type from the mode and leaves the permission bits: 0700 means that
    // only the owner may enter, read or write.
    EXPECT_EQ(status.st_mode & 0777, 0700U);
    std::vector<std::string> keyFiles;
    for (const auto& entry : std::filesystem::directory_iterator(server.tls)) {
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        // Keys are found by their content and not by file name, so an authority key stored under
        // an unexpected name would still be listed and fail the comparison below. The PEM header
        // of a private key contains these words whatever the kind of key.
        if (text.str().find("PRIVATE KEY") != std::string::npos) {
            keyFiles.push_back(entry.path().filename().string());
            ASSERT_EQ(stat(entry.path().c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0600U);
        }
    }
    // The server's own key alone: the authority's never reaches the disk.
    EXPECT_EQ(keyFiles, std::vector<std::string>{"server-key.pem"});
}

// A file that cannot be opened gives an empty text, not an exception.
std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Servers started side by side in one folder (the end-to-end runs of one build) must all serve
// with the authority the build's clients trust: the last to start must not replace it.
TEST_F(DevelopmentServerRun, aSecondServerInTheSameFolderServesUnderTheAuthorityAlreadyTrusted) {
    const auto authorityBefore = fileText(authority());
    testing::DevServerProcess second{folder.path(), ORVIK_DEV_SERVER, ORVIK_DEV_SCENARIO};
    ASSERT_TRUE(second.waitUntilReady()) << second.logText();
    EXPECT_EQ(fileText(authority()), authorityBefore);
    // This transport was made for the first server's authority before the second server started. A
    // request that passes shows that the second certificate was issued under that same authority,
    // which the equal files alone would not prove.
    EXPECT_NO_THROW(get(*trusting, second.authBase() + "auth/v1/authorize")) << "its certificate was refused";
}

// The replacement text comes from a function, so that a key or certificate is generated only when
// its case runs.
struct DamagedFolderCase {
    const char* name;
    const char* file;
    std::string (*text)();  // nothing: the file is removed
};

// A well-formed key that does not belong to the server certificate in the folder.
std::string anotherKey() {
    const auto key = testing::x509::newKey();
    return testing::x509::privateKeyPem(key.get());
}

std::string notACertificate() {
    return "not a certificate";
}

// A well-formed certificate, valid for 168 hours, whose key did not sign the server certificate in
// the folder.
std::string anotherAuthority() {
    const auto key = testing::x509::newKey();
    const auto certificate =
        testing::x509::newCertificate(key.get(), "Another authority", {}, std::chrono::hours(24 * 7));
    return testing::x509::certificatePem(certificate.get());
}

class DevelopmentServerDamagedFolder : public DevelopmentServerRun,
                                       public ::testing::WithParamInterface<DamagedFolderCase> {};

// The counterpart of the test above: a usable folder keeps its authority, while one with a
// missing, unreadable or mismatched file has to get a new one. The authority is read before the
// damage, so the comparison is with the original and not with the planted file.
TEST_P(DevelopmentServerDamagedFolder, aFolderThatCannotServeGetsANewAuthority) {
    const auto authorityBefore = fileText(authority());
    const auto damaged = server.tls / GetParam().file;
    // A null function pointer means that the file is removed and not overwritten.
    if (GetParam().text) {
        std::ofstream(damaged, std::ios::trunc) << GetParam().text();
    } else {
        std::filesystem::remove(damaged);
    }
    testing::DevServerProcess second{folder.path(), ORVIK_DEV_SERVER, ORVIK_DEV_SCENARIO};
    ASSERT_TRUE(second.waitUntilReady()) << second.logText();
    EXPECT_NE(fileText(authority()), authorityBefore);
    // A changed authority file is not enough: in the case that plants another authority, the file
    // differs from the original even if the server leaves it there. Only a request under the
    // authority now in the folder shows that the certificate served fits it.
    URLSessionTransport renewed(DevelopmentTrust(second.authority()));
    EXPECT_NO_THROW(get(renewed, second.authBase() + "auth/v1/authorize")) << "its certificate was refused";
}

// Two cases lack a file and one holds text that is no certificate. In the last two every file is
// well formed and only the match between them is broken, so checking each file by itself would not
// notice.
INSTANTIATE_TEST_SUITE_P(Damage, DevelopmentServerDamagedFolder,
                         ::testing::Values(DamagedFolderCase{"noAuthority", "ca.pem", nullptr},
                                           DamagedFolderCase{"noServerKey", "server-key.pem", nullptr},
                                           DamagedFolderCase{"unreadableCertificate", "server.pem",
                                                             notACertificate},
                                           DamagedFolderCase{"anotherKey", "server-key.pem", anotherKey},
                                           DamagedFolderCase{"anotherAuthority", "ca.pem", anotherAuthority}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DevelopmentServerRun, itsCertificateIsRefusedWithoutTheDevelopmentAuthority) {
    URLSessionTransport untrusting;
    try {
        get(untrusting, server.authBase() + "auth/v1/authorize");
        // Not a fatal failure, so the socket below is still checked when the request wrongly
        // passes.
        ADD_FAILURE() << "the request went through";
    } catch (const TransportError& error) {
        // Comparing the cause keeps another transport failure, such as a refused connection, from
        // passing as a refused certificate.
        EXPECT_EQ(error.cause(), "URLError.-1202");
    }
    const auto socketURL = RealtimeWakeSignal::socketURL(server.authBase(), testing::LoopbackClient::anonKey);
    ASSERT_TRUE(socketURL);
    // The realtime socket makes its own TLS connection, apart from the HTTP transport, so its
    // refusal has to be checked separately.
    EXPECT_THROW(BeastRealtimeSocket::connect(*socketURL, {}, DevelopmentTrust()), RealtimeSocketError);
}

TEST_F(DevelopmentServerRun, signsInRegistersThisComputerAndServesTheScenarioMeeting) {
    const auto paired = signInAndRegister();
    ASSERT_TRUE(paired.store);
    EXPECT_EQ(paired.orgId, devScenario()["workspace"]["id"]);
    EXPECT_NE(server.logText().find("device registered: platform=linux"), std::string::npos);

    const auto feed = polledFeed(paired);
    const auto& expected = devScenario()["meeting"];
    ASSERT_EQ(feed.meetings.size(), 1U);
    EXPECT_FALSE(feed.meetings[0].externalId.empty());
    EXPECT_EQ(feed.meetings[0].title, expected["row"]["title"]);
    // Both times are optional and are dereferenced below.
    ASSERT_TRUE(feed.serverNow && feed.meetings[0].startsAt);
    // Both times come from the same response, so neither this machine's clock nor the delay of the
    // request affects the difference. It may be shorter than the scenario says, as time passes
    // before the poll: with startsInSeconds at 120, anything above 0 and up to 120 seconds is
    // accepted.
    const auto ahead = *feed.meetings[0].startsAt - *feed.serverNow;
    EXPECT_GT(ahead, std::chrono::seconds(0));
    EXPECT_LE(ahead, std::chrono::seconds(expected["startsInSeconds"].get<int>()));

    const auto socketURL = RealtimeWakeSignal::socketURL(server.authBase(), testing::LoopbackClient::anonKey);
    const auto socket = BeastRealtimeSocket::connect(*socketURL, {}, DevelopmentTrust(authority()));
    socket->send(RealtimeWakeSignal::joinFrame(paired.tokens.accessToken, paired.orgId));
    // The reply to the join must be the first frame; nothing is skipped here, unlike in the helper
    // that waits for a broadcast.
    const auto reply = nlohmann::json::parse(socket->receive());
    EXPECT_EQ(reply["event"], "phx_reply");
    EXPECT_EQ(reply["payload"]["status"], "ok");
    socket->close();
}

// The scenario's meeting and, ten minutes after it, one the server knows nothing else about.
nlohmann::json followingMeeting() {
    // A copy of the scenario's row, so the fields not set below have the same values as in the
    // first meeting.
    auto row = devScenario()["meeting"]["row"];
    row["externalId"] = "session-follow-up";
    row["title"] = "Follow-up";
    return {{"startsAfterSeconds", 600}, {"row", row}};
}

// The changed scenario goes through the base constructor because the server is a member of the
// base: by the time this class's own body or SetUp runs, it is too late to choose another file.
class DevelopmentServerFollowingMeetingRun : public DevelopmentServerRun {
  protected:
    DevelopmentServerFollowingMeetingRun()
        : DevelopmentServerRun(scenarioWith("following", "followingMeeting", followingMeeting())) {}
};

TEST_F(DevelopmentServerFollowingMeetingRun,
       servesTheFollowingMeetingAfterTheScenarioMeetingAndRecordsOnlyTheFirst) {
    const auto paired = signInAndRegister();
    ASSERT_TRUE(paired.store);
    const auto feed = polledFeed(paired);
    ASSERT_EQ(feed.meetings.size(), 2U);
    const auto& first = feed.meetings[0];
    const auto& next = feed.meetings[1];
    EXPECT_EQ(first.title, devScenario()["meeting"]["row"]["title"]);
    EXPECT_EQ(next.externalId, "session-follow-up");
    EXPECT_EQ(next.title, "Follow-up");
    ASSERT_TRUE(first.startsAt && next.startsAt);
    // An exact comparison is possible because both starts come from one response: the 600 seconds
    // are counted from the first meeting's start, not from the moment of the poll.
    EXPECT_EQ(*next.startsAt - *first.startsAt, std::chrono::seconds(600));

    const AuthorizationClient authorizations(apiClient(paired), std::nullopt, paired.deviceId);
    EXPECT_NO_THROW(authorizations.mint(first.externalId, 1, true));
    // Being listed in the feed does not make a meeting recordable. The type of the error is left
    // open; only the refusal counts.
    EXPECT_ANY_THROW(authorizations.mint(next.externalId, 1, true))
        << "the server records its own meeting alone";
}

// The meeting a freshly paired computer is served by a server, with the id the server gives it.
struct ServedMeeting {
    std::string externalId;
    std::string meetingId;
    std::string title;
};

// Pairs with the given server from scratch, with its own store and transport, so it works for a
// server outside the fixture too.
ServedMeeting servedMeeting(const testing::DevServerProcess& server) {
    auto store = std::make_shared<InMemoryCredentialStore>();
    const auto trusting = std::make_shared<URLSessionTransport>(DevelopmentTrust(server.authority()));
    const auto paired = testing::DevServerPairing::pair(server, trusting, *store);
    testing::LoopbackClient client(*Url::parse(server.authBase()), store, trusting);
    const auto api = client.client(0, std::nullopt, server.apiBase());
    const auto polled = api->send(RuzoviredRequest(RuzoviredEndpoint::meetings));
    const auto feed = MeetingsResponse::decode(nlohmann::json::parse(polled.body));
    // Anything but exactly one meeting gives an empty result. The caller notices: an empty
    // external id fails its check on the first server, and an empty title fails its check on the
    // second.
    if (feed.meetings.size() != 1U) {
        return {};
    }
    const auto& meeting = feed.meetings[0];
    // The server's own meeting id is taken from a minted authorization, so this call also
    // authorizes a recording of the meeting.
    return {
        meeting.externalId,
        AuthorizationClient(api, std::nullopt, paired.deviceId).mint(meeting.externalId, 1, true).meetingId,
        meeting.title.value_or("")};
}

// A second start must not serve the meeting an earlier run recorded: the application would show it
// as recorded already and never prompt.
TEST_F(DevelopmentServerRun, eachStartMakesTheScenarioMeetingAnewWithIdsOfItsOwn) {
    // With a folder of its own, the second server shares no files with the fixture's, and both run
    // at the same time while their ids are compared.
    testing::TempDir otherFolder;
    testing::DevServerProcess other{otherFolder.path(), ORVIK_DEV_SERVER, ORVIK_DEV_SCENARIO};
    ASSERT_TRUE(other.waitUntilReady()) << other.logText();

    const auto first = servedMeeting(server);
    const auto second = servedMeeting(other);

    EXPECT_FALSE(first.externalId.empty());
    EXPECT_NE(second.externalId, first.externalId);
    EXPECT_NE(second.meetingId, first.meetingId);
    EXPECT_EQ(second.title, devScenario()["meeting"]["row"]["title"]);
}

struct PortClashCase {
    const char* name;
    bool apiPortTaken;
};

// Does without the server fixture, since the server started here is expected to exit at once.
class DevelopmentServerPortClash : public ::testing::TestWithParam<PortClashCase> {};

// Whoever started the server learns which port to free, whichever of the two is taken.
TEST_P(DevelopmentServerPortClash, refusesToStartAndNamesThePortAnotherServerHolds) {
    testing::TempDir folder;
    // Holds its port until the end of the test, so the port is still taken when the server tries
    // to open it.
    const testing::LoopbackServer holder;
    const int taken = holder.port();
    int free = testing::LoopbackServer::unusedPort();
    // The two ports must differ; otherwise both would be taken, and the message could not show
    // which of them the server had found occupied.
    while (free == taken) {
        free = testing::LoopbackServer::unusedPort();
    }
    const int api = GetParam().apiPortTaken ? taken : free;
    const int auth = GetParam().apiPortTaken ? free : taken;
    // The pipe carries standard output only, so standard error is redirected into it; the message
    // is found whichever of the two the server writes to.
    const std::string command = std::string(ORVIK_DEV_SERVER) + " --api-port " + std::to_string(api) +
                                " --auth-port " + std::to_string(auth) + " --tls " +
                                (folder / "tls").string() + " --scenario " + ORVIK_DEV_SCENARIO + " 2>&1";

    std::string output;
    FILE* server = popen(command.c_str(), "r");
    ASSERT_NE(server, nullptr);
    char buffer[256];
    // Reads until the output ends, which happens when the server exits. A line longer than 255
    // characters arrives in pieces that are simply joined again.
    while (std::fgets(buffer, sizeof buffer, server) != nullptr) {
        output += buffer;
    }
    // Closing the pipe also waits for the process and returns its status, which is not zero after
    // a failed start.
    const int status = pclose(server);

    EXPECT_NE(status, 0) << output;
    EXPECT_NE(output.find("127.0.0.1:" + std::to_string(taken)), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Ports, DevelopmentServerPortClash,
                         ::testing::Values(PortClashCase{"apiPort", true}, PortClashCase{"authPort", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Follows one recording through its whole life in the order the server expects: the feed gives the
// external id, the authorization gives the meeting id for the election, and both ids go with every
// presign. Finalizing both channels is what makes the notes and the transcript available at the
// end.
TEST_F(DevelopmentServerRun, authorizesElectsAndTakesTheUploadOfTheScenarioMeeting) {
    const auto paired = signInAndRegister();
    ASSERT_TRUE(paired.store);
    const auto api = apiClient(paired);
    const auto feed = polledFeed(paired);
    ASSERT_EQ(feed.meetings.size(), 1U);
    const std::string externalId = feed.meetings[0].externalId;

    const auto authorization =
        AuthorizationClient(api, std::nullopt, paired.deviceId).mint(externalId, 1, true);
    EXPECT_FALSE(authorization.meetingId.empty());
    EXPECT_GT(authorization.expiresAt, std::chrono::system_clock::now());

    const auto election = electionOf(api, paired, authorization.meetingId);
    EXPECT_EQ(election.kind(), AvailabilityReporter::Outcome::Kind::recorder);
    EXPECT_EQ(election.electedDeviceId(), paired.deviceId);

    // The computer listens on its workspace's meetings channel, as the application does.
    const auto socketURL = RealtimeWakeSignal::socketURL(server.authBase(), testing::LoopbackClient::anonKey);
    ASSERT_TRUE(socketURL);
    const auto socket = BeastRealtimeSocket::connect(*socketURL, {}, DevelopmentTrust(authority()));
    // Joined before the first upload, because the broadcast is sent once both channels are in, and
    // a socket that joined later could miss it.
    socket->send(RealtimeWakeSignal::joinFrame(paired.tokens.accessToken, paired.orgId));

    // Each channel: presign, the PUT to the signed URL, finalize with the byte count the server took.
    std::vector<std::string> signatures;
    for (const auto channel : {RecordingChannel::me, RecordingChannel::them}) {
        // The length depends on the channel, so that audio or byte counts mixed up between the two
        // would show: an enumerator with the value 1 gives 1000 + 500 * 1 = 1500 bytes.
        const std::string audio(1000 + 500 * static_cast<int>(channel), 'a');
        const auto presigned = AudioUploader::presign(
            *api, {channel, ChannelUpload::fresh(), static_cast<std::int64_t>(audio.size()),
                   authorization.meetingId, externalId, authorization.authorizationId});
        const std::string& signedUrl = presigned.signedUrl.string();
        const std::string signaturePrefix = "signature=";
        // Searching backwards from position 0 can match only at the very start, so this requires
        // the query to begin with the signature. Whatever follows the prefix is then taken as the
        // secret.
        ASSERT_EQ(presigned.signedUrl.query().rfind(signaturePrefix, 0), 0U) << signedUrl;
        signatures.push_back(presigned.signedUrl.query().substr(signaturePrefix.size()));
        // The same address cut off before the question mark, and so without its signature.
        auto put = audioPut(signedUrl.substr(0, signedUrl.find('?')), audio);
        // The server answers 200 to the unsigned PUT as well; that the audio was not taken shows
        // only when the upload is finalized.
        EXPECT_EQ(trusting->send(put).status, 200);
        EXPECT_THROW(AudioUploader::finalize(*api, presigned.entry.uploadId, authorization.authorizationId,
                                             std::nullopt),
                     UploadFailure)
            << "a PUT without the URL's signature is not the upload";
        // The same upload id is tried again with the full URL: the failed finalize must not have
        // used it up.
        put.url = signedUrl;
        EXPECT_EQ(trusting->send(put).status, 200);
        // Finalize returns the number of bytes the server received, so equality shows that nothing
        // was lost or added on the way.
        EXPECT_EQ(AudioUploader::finalize(*api, presigned.entry.uploadId, authorization.authorizationId,
                                          std::nullopt),
                  static_cast<std::int64_t>(audio.size()));
        std::ifstream kept(server.uploads / (std::string(rawValue(channel)) + ".aac"), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), audio)
            << "the server keeps what arrived, for the end-to-end checks";
    }

    // With both channels in, the notes are ready: the server pings the meetings channel, so that a
    // meeting already begun, polled only every five minutes, has its notes read at once.
    const auto ping = meetingsBroadcastOn(*socket);
    // Fatal, because the broadcast is dereferenced and parsed below.
    ASSERT_TRUE(ping) << "no meetings broadcast after the uploads:\n" << server.logText();
    const std::string topic = "realtime:org:" + paired.orgId + ":meetings";
    EXPECT_EQ(nlohmann::json::parse(*ping)["topic"], topic);
    socket->close();

    // The log names the authorization minted and the one each upload call presented, for the
    // end-to-end checks; the secrets handed out are written down apart, and never logged.
    const std::string log = server.logText();
    const std::string& id = authorization.authorizationId;
    // The line break after each upload line makes sure that the id ends there and is not merely
    // the beginning of a longer one. The minting line has none because the text goes on after the
    // id.
    for (const std::string& line :
         {"recording authorization minted: " + id + " asserted at ",
          "presign of me under authorization " + id + "\n", "finalize of me under authorization " + id + "\n",
          "presign of them under authorization " + id + "\n",
          "finalize of them under authorization " + id + "\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << " is not in\n" << log;
    }
    // The device secret is not among the values pairing returned to the test, so it is read from
    // the credential store.
    const auto deviceSecret = paired.store->load(CredentialItem::deviceSecret);
    ASSERT_TRUE(deviceSecret);
    const std::string secrets = server.secretsText();
    const std::vector<std::string> handedOut{
        "access-token " + paired.tokens.accessToken, "refresh-token " + paired.tokens.refreshToken,
        "device-secret " + *deviceSecret, "upload-signature " + signatures.at(0),
        "upload-signature " + signatures.at(1)};
    for (const auto& line : handedOut) {
        EXPECT_NE(secrets.find(line + "\n"), std::string::npos) << line;
        // The part after the first space is the secret itself: for "device-secret abc" the log is
        // searched for "abc" alone, so the secret is found there whatever words surround it.
        EXPECT_EQ(log.find(line.substr(line.find(' ') + 1)), std::string::npos) << "the log shows " << line;
    }
    struct stat status {};
    ASSERT_EQ(stat(server.secrets.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600U);

    const auto polled = api->send(RuzoviredRequest(RuzoviredEndpoint::recordingsPoll));
    const auto snapshot = PollSnapshot::decode(polled.body);
    ASSERT_EQ(snapshot.notes.size(), 1U);
    EXPECT_EQ(snapshot.notes[0].meetingId, authorization.meetingId);
    EXPECT_EQ(snapshot.notes[0].url, "/meetings/" + authorization.meetingId)
        << "a path on the web app's origin, the only form the application opens";

    // The transcript comes with the notes and is offered until it is acknowledged.
    const auto deliveries = [&] {
        return TranscriptDeliveryLoop::WireDeliveriesPage::decode(
                   api->send(RuzoviredRequest(RuzoviredEndpoint::transcriptDeliveries)).body)
            .deliveries;
    };
    const auto offered = deliveries();
    ASSERT_EQ(offered.size(), 1U);
    EXPECT_EQ(offered[0].meetingId, authorization.meetingId);
    EXPECT_EQ(offered[0].transcriptText, devScenario()["notes"]["transcript"].get<std::string>());
    // Reading the deliveries must not use them up; a computer that stops before acknowledging gets
    // the same one again.
    EXPECT_EQ(deliveries(), offered) << "not acknowledged yet";
    const auto acknowledge = [&](const std::string& deliveryId) {
        return api->send(RuzoviredRequest(RuzoviredEndpoint::ackTranscriptDelivery, std::nullopt,
                                          nlohmann::json{{"deliveryId", deliveryId}}.dump()));
    };
    // An unknown delivery is refused, and the acknowledgement that follows shows that the real one
    // was still open.
    EXPECT_THROW(acknowledge("another-delivery"), APIError);
    EXPECT_EQ(TranscriptDeliveryLoop::WireAck::decode(acknowledge(offered[0].deliveryId).body).status,
              "acknowledged");
    EXPECT_TRUE(deliveries().empty());
}

// A recording started by hand: the server mints its meeting, authorizes and elects it like the
// scenario's, and must then take its audio too, or the computer keeps it as unsendable for good.
TEST_F(DevelopmentServerRun, takesTheUploadOfARecordingStartedByHandWithoutReadyingTheScenarioNotes) {
    const auto paired = signInAndRegister();
    const auto api = apiClient(paired);
    const auto adhoc = AdhocMeetingClient(api).mint(Uuid::random(), std::string("Hallway chat"));
    const auto authorization =
        AuthorizationClient(api, std::nullopt, paired.deviceId).mint(adhoc.externalId, 1, true);
    // The authorization has to lead from the external id back to the very meeting the mint
    // created; the uploads below name both ids.
    ASSERT_EQ(authorization.meetingId, adhoc.meetingId);
    ASSERT_EQ(electionOf(api, paired, adhoc.meetingId).kind(), AvailabilityReporter::Outcome::Kind::recorder);

    // Both channels are sent, as for the scenario meeting, where that readies the notes. With one
    // channel only, the empty list below would prove nothing about which meeting the audio
    // belonged to.
    for (const auto channel : {RecordingChannel::me, RecordingChannel::them}) {
        const std::string audio(700, 'h');
        const auto presigned = AudioUploader::presign(
            *api, {channel, ChannelUpload::fresh(), static_cast<std::int64_t>(audio.size()), adhoc.meetingId,
                   adhoc.externalId, authorization.authorizationId});
        EXPECT_EQ(trusting->send(audioPut(presigned.signedUrl.string(), audio)).status, 200);
        EXPECT_EQ(AudioUploader::finalize(*api, presigned.entry.uploadId, authorization.authorizationId,
                                          std::nullopt),
                  static_cast<std::int64_t>(audio.size()));
    }
    const auto polled = api->send(RuzoviredRequest(RuzoviredEndpoint::recordingsPoll));
    EXPECT_TRUE(PollSnapshot::decode(polled.body).notes.empty())
        << "the scenario's notes wait for the scenario meeting's own audio";
}

// The text in otherId counts only when the case asks for an unknown meeting; for the other cases
// the id is obtained from the server during the test.
struct MeetingPageCase {
    const char* name;
    // Which meeting the page is asked for; the id itself when none of the known ones.
    enum class Asked { scenarioServerId, scenarioExternalId, adhocMeetingId, other } asked;
    const char* otherId;
    const char* heading;  // what the page's heading says, escaped
    const char* absent;   // a raw text the page must not carry
};

const MeetingPageCase kMeetingPageCases[] = {
    {"scenarioMeeting", MeetingPageCase::Asked::scenarioServerId, "",
     "<h1>Weekly sync (development run)</h1>", "no meeting of that id"},
    {"scenarioMeetingByCalendarId", MeetingPageCase::Asked::scenarioExternalId, "",
     "<h1>Weekly sync (development run)</h1>", "no meeting of that id"},
    {"meetingStartedByHand", MeetingPageCase::Asked::adhocMeetingId, "", "<h1>Q&amp;A &lt;draft&gt;</h1>",
     "<draft>"},
    {"unknownMeeting", MeetingPageCase::Asked::other, "<script>alert(1)</script>",
     "<h1>Meeting &lt;script&gt;alert(1)&lt;/script&gt;</h1>", "<script>"},
};

class DevelopmentServerMeetingPage : public DevelopmentServerRun,
                                     public ::testing::WithParamInterface<MeetingPageCase> {};

// The library opens a meeting at the workspace's "/calendar?meeting=<id>"; a development run shows
// a page that names it instead of a 404.
TEST_P(DevelopmentServerMeetingPage, servesAPageThatNamesTheMeetingWithItsTextEscaped) {
    std::string id = GetParam().otherId;
    // A made-up id needs nothing from the server, so that case skips pairing. The page itself is
    // requested without the API client in every case.
    if (GetParam().asked != MeetingPageCase::Asked::other) {
        const auto paired = signInAndRegister();
        const auto api = apiClient(paired);
        const std::string externalId = polledFeed(paired).meetings.at(0).externalId;
        switch (GetParam().asked) {
            case MeetingPageCase::Asked::scenarioServerId:
                // The poll supplies the calendar's id; for the server's own id an authorization
                // has to be minted.
                id = AuthorizationClient(api, std::nullopt, paired.deviceId)
                         .mint(externalId, 1, true)
                         .meetingId;
                break;
            case MeetingPageCase::Asked::scenarioExternalId:
                id = externalId;
                break;
            default:
                // Only the meeting started by hand can reach this branch, as the condition above
                // keeps unknown ids out.
                id = AdhocMeetingClient(api).mint(Uuid::random(), std::string("Q&A <draft>")).meetingId;
        }
    }
    // The id is percent-encoded because one case contains angle brackets, a slash and parentheses,
    // which must arrive as part of the parameter's value.
    const auto page = get(*trusting, server.apiBase() + "calendar?meeting=" + percentEncode(id));
    EXPECT_EQ(page.status, 200);
    // Only the beginning is compared, so a charset may follow. A missing header becomes an empty
    // text and fails.
    EXPECT_EQ(page.header("Content-Type").value_or("").rfind("text/html", 0), 0U);
    EXPECT_NE(page.body.find(GetParam().heading), std::string::npos) << page.body;
    EXPECT_EQ(page.body.find(GetParam().absent), std::string::npos) << page.body;
}

INSTANTIATE_TEST_SUITE_P(Meetings, DevelopmentServerMeetingPage, ::testing::ValuesIn(kMeetingPageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A parameter that is missing and one that is present but empty are answered alike, whereas an
// unknown id still gets a page.
TEST_F(DevelopmentServerRun, answersAMeetingPageWithoutAMeetingAsABadRequest) {
    EXPECT_EQ(get(*trusting, server.apiBase() + "calendar").status, 400);
    EXPECT_EQ(get(*trusting, server.apiBase() + "calendar?meeting=").status, 400);
}

TEST_F(DevelopmentServerRun, listsTheUsersCalendarAndKeepsItsSwitchesUntilReset) {
    const CalendarSelectionsClient calendars(apiClient(signInAndRegister()));
    const auto listed = calendars.list();
    ASSERT_EQ(listed.size(), 1U);
    // Refers into the first listing, which stays unchanged through the updates and is compared
    // with the result of the reset at the end.
    const auto& calendar = listed[0];
    EXPECT_EQ(calendar.name, devScenario()["user"]["email"]);
    EXPECT_TRUE(calendar.primary && calendar.selectable);
    EXPECT_TRUE(calendar.selected && calendar.visibleToTeam);

    EXPECT_FALSE(calendars.update(calendar.id, false, std::nullopt).selected);
    // An absent argument leaves that switch alone. The first call turned the selection off and
    // this one names only the visibility, so both must be off now; a server that filled in
    // defaults would turn the selection on again.
    const auto hidden = calendars.update(calendar.id, std::nullopt, false);
    EXPECT_FALSE(hidden.selected || hidden.visibleToTeam) << "each change keeps the other switch";
    // The change has to be kept by the server and not just echoed in the answer to the update.
    EXPECT_EQ(calendars.list(), std::vector{hidden});
    EXPECT_EQ(calendars.visibilityImpact(calendar.id), (CalendarVisibilityImpact{1, 1}));
    EXPECT_EQ(calendars.reset(), listed);

    EXPECT_THROW(calendars.update(calendar.id, std::nullopt, std::nullopt), CalendarSelectionsError)
        << "a change that names nothing";
    EXPECT_THROW(calendars.update("another-calendar", true, std::nullopt), CalendarSelectionsError);
}

// The fault is the scenario's key for it, and the status is a piece of text looked for in the
// failure's reason.
struct PresignFaultCase {
    const char* name;
    const char* fault;
    RecordingChannel refused;
    RecordingChannel granted;
    const char* status;
    UploadLadder::Failure classification;
};

class DevelopmentServerFaultRun : public DevelopmentServerRun,
                                  public ::testing::WithParamInterface<PresignFaultCase> {
  protected:
    // The parameter can already be read in the constructor, which is needed because the server is
    // constructed with the scenario. The member added reads, for the first case: under "faults",
    // the key "unavailablePresigns" with the refused channel and three times. The fault also names
    // the scenario file, so the two cases write different files.
    DevelopmentServerFaultRun()
        : DevelopmentServerRun(scenarioWith(
              GetParam().fault, "faults",
              {{GetParam().fault, {{"channel", std::string(rawValue(GetParam().refused))}, {"times", 3}}}})) {
    }
};

TEST_P(DevelopmentServerFaultRun, answersTheScenarioRefusedPresignsOfOneChannelFirst) {
    const auto& fault = GetParam();
    const auto paired = signInAndRegister();
    ASSERT_TRUE(paired.store);
    const auto api = apiClient(paired);
    const auto feed = polledFeed(paired);
    ASSERT_EQ(feed.meetings.size(), 1U);
    const std::string externalId = feed.meetings[0].externalId;
    const auto authorization =
        AuthorizationClient(api, std::nullopt, paired.deviceId).mint(externalId, 1, true);
    // Each call begins a fresh upload, so every presign counts as a new request and not as a
    // repetition of an earlier one.
    const auto presign = [&](RecordingChannel channel) {
        return AudioUploader::presign(*api, {channel, ChannelUpload::fresh(), 1000, authorization.meetingId,
                                             externalId, authorization.authorizationId});
    };

    // The other channel is never refused, before, between or after the refusals.
    EXPECT_NO_THROW(presign(fault.granted));
    // Three rounds match the three times in the scenario. The count is exact because the client is
    // built with zero retries: each call reaches the server once, where a retry after a 503 would
    // use up several refusals in one round. The granted channel is asked in between to show that
    // its presigns neither fail nor count.
    for (int refused = 1; refused <= 3; ++refused) {
        try {
            presign(fault.refused);
            // Not fatal, so the remaining rounds still run and show how many refusals there really
            // were.
            ADD_FAILURE() << "presign " << refused << " of \"" << rawValue(fault.refused) << "\" was granted";
        } catch (const UploadFailure& failure) {
            EXPECT_EQ(failure.classification(), fault.classification) << failure.reason();
            EXPECT_NE(failure.reason().find(fault.status), std::string::npos) << failure.reason();
        }
        EXPECT_NO_THROW(presign(fault.granted));
    }
    EXPECT_NO_THROW(presign(fault.refused)) << "the fourth presign is granted";
    EXPECT_NO_THROW(presign(fault.refused));
}

// The two statuses must be told apart by the uploader: 503 is a transient failure, 409 a permanent
// one.
const PresignFaultCase kPresignFaultCases[] = {
    {"unavailableAsAnOverloadedServerIsAndTriedAgain", "unavailablePresigns", RecordingChannel::me,
     RecordingChannel::them, "HTTP 503", UploadLadder::Failure::transient},
    {"refusedUntilAPersonRetries", "refusedPresigns", RecordingChannel::them, RecordingChannel::me,
     "HTTP 409", UploadLadder::Failure::permanent},
};

INSTANTIATE_TEST_SUITE_P(Faults, DevelopmentServerFaultRun, ::testing::ValuesIn(kPresignFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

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
    // Opens the authorization address that the pairing begins with, which carries the redirect
    // under test.
    const auto response = get(*trusting, pairing.begin());
    EXPECT_EQ(response.status, 400);
    // Without a Location header nothing sends the browser on, so no sign-in code can travel to the
    // address asked for.
    EXPECT_FALSE(response.header("Location"));
}

// The first and the last case keep the path and change only where it leads, so a matching path is
// not enough. The last also shows that being on the loopback address does not help when the port
// is another one.
INSTANTIATE_TEST_SUITE_P(
    Redirects, DevelopmentServerRedirects,
    ::testing::Values(RedirectCase{"anotherHost", "https://a.example/ruzovired/callback"},
                      RedirectCase{"theApplicationDirectly", "orvik://auth-callback"},
                      RedirectCase{"anotherPortOfTheLoopback", "http://127.0.0.1:9/ruzovired/callback"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruzovired
