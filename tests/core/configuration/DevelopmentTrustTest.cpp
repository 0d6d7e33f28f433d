/*
 * Checks which hosts a DevelopmentTrust vouches for with its extra certificate authority, and that
 * the HTTPS transport and the realtime socket both honour it. The host tests compare plain values
 * and need no network. The peer tests start a TLS server on loopback, write the authority behind
 * its certificate to a file, and connect twice: first without that authority, expecting a refusal,
 * then with it. Server and address stay the same between the two attempts, so the trust passed in
 * accounts for the different outcome.
 */
#include "configuration/DevelopmentTrust.h"

#include <gtest/gtest.h>

#include <stop_token>
#include <string>

#include "auth/TransportError.h"
#include "auth/URLRequest.h"
#include "auth/URLSessionTransport.h"
#include "common/TempDir.h"
#include "meetings/realtime/BeastRealtimeSocket.h"
#include "meetings/realtime/RealtimeSocket.h"
#include "servers/LoopbackWebSocketServer.h"
#include "support/Url.h"

namespace ruzovired {
namespace {

struct TrustedHostCase {
    const char* name;
    const char* host;
    bool trusted;
};

class DevelopmentTrustHosts : public ::testing::TestWithParam<TrustedHostCase> {};

TEST_P(DevelopmentTrustHosts, coversOnlyLoopbackHostsWrittenAsSuch) {
    // The test does not create this file. The answer depends on the host text, and the path comes
    // back as it was given.
    const DevelopmentTrust trust(std::filesystem::path("/dev-ca.pem"));
    const auto authority = trust.authorityFor(GetParam().host);
    EXPECT_EQ(authority.has_value(), GetParam().trusted);
    // The check above does not stop the test, so this guard keeps a refused host from
    // dereferencing an empty optional.
    if (authority) {
        EXPECT_EQ(*authority, std::filesystem::path("/dev-ca.pem"));
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, DevelopmentTrustHosts,
                         ::testing::Values(TrustedHostCase{"ipv4Loopback", "127.0.0.1", true},
                                           TrustedHostCase{"ipv6Loopback", "::1", true},
                                           TrustedHostCase{"localhost", "localhost", true},
                                           TrustedHostCase{"localhostInCapitals", "LOCALHOST", true},
                                           TrustedHostCase{"anotherLoopbackAddress", "127.0.0.2", false},
                                           TrustedHostCase{"remoteName", "a.example", false},
                                           TrustedHostCase{"nameEndingInLoopbackDigits",
                                                           "a.example.127.0.0.1", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DevelopmentTrust, anEmptyTrustCoversNoHost) {
    EXPECT_FALSE(DevelopmentTrust().authorityFor("127.0.0.1"));
}

TEST(DevelopmentTrust, aBuildTrustsTheAuthorityOfItsEntryAndNothingMore) {
    // The sanitizer builds configure no development authority; the development run's build does.
    const std::filesystem::path configured = ORVIK_CONFIGURED_DEV_TRUSTED_CA;
    if (configured.empty()) {
        // A build with an empty configured path must report no authority at all, rather than an
        // authority whose path is empty.
        EXPECT_FALSE(DevelopmentTrust::ofThisBuild().authority());
    } else {
        // An empty optional never equals a path, so this also proves that an authority is present.
        EXPECT_EQ(DevelopmentTrust::ofThisBuild().authority(), configured);
        EXPECT_FALSE(DevelopmentTrust::ofThisBuild().authorityFor("a.example"));
    }
}

// A TLS server on 127.0.0.1 whose certificate no system authority knows.
class DevelopmentTrustPeers : public ::testing::Test {
  protected:
    // The body runs after the members below are initialised, so certificate and path both exist
    // here and the file is in place before a test body starts.
    DevelopmentTrustPeers() { certificate.writeAuthority(authorityFile); }

    std::string httpsURL() const { return server.baseURL() + "/"; }
    Url socketURL() const {
        return *Url::parse("wss://127.0.0.1:" + std::to_string(server.port()) + "/socket");
    }

    // The transport error of one GET, or nothing when the request got an answer.
    static std::optional<TransportError> getFailure(URLSessionTransport& transport, const std::string& url) {
        URLRequest request;
        request.url = url;
        request.method = "GET";
        request.timeoutInterval = 10;
        try {
            // The response is dropped because any answer counts as success. An exception of
            // another type is not caught and fails the test.
            transport.send(request);
            return std::nullopt;
        } catch (const TransportError& error) {
            return error;
        }
    }

    // Declaration order matters from here on: authorityFile is built from folder, and server from
    // certificate. Destruction runs in reverse, so the server goes first and the folder last.
    testing::TempDir folder;
    std::filesystem::path authorityFile = folder / "dev-ca.pem";
    testing::LoopbackCertificate certificate = testing::LoopbackCertificate::make();
    testing::LoopbackWebSocketServer server{certificate};
};

TEST_F(DevelopmentTrustPeers, theHttpsTransportAcceptsALoopbackPeerOnlyUnderTheDevelopmentAuthority) {
    URLSessionTransport untrusting;
    const auto refused = getFailure(untrusting, httpsURL());
    // Stops the test here if the request succeeded, since the next line dereferences the error.
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->cause(), "URLError.-1202");

    URLSessionTransport trusting{DevelopmentTrust(authorityFile)};
    const auto outcome = getFailure(trusting, httpsURL());
    // Past the certificate: the websocket server may answer a plain GET or hang up, never refuse TLS.
    if (outcome) {
        EXPECT_NE(outcome->cause(), "URLError.-1202");
        EXPECT_NE(outcome->cause(), "URLError.-1200");
    }
}

TEST_F(DevelopmentTrustPeers, theRealtimeSocketConnectsToALoopbackPeerOnlyUnderTheDevelopmentAuthority) {
    // The empty trust is passed explicitly, so the refusal does not depend on which authority the
    // build configures.
    EXPECT_THROW(BeastRealtimeSocket::connect(socketURL(), {}, DevelopmentTrust()), RealtimeSocketError);
    const auto socket = BeastRealtimeSocket::connect(socketURL(), {}, DevelopmentTrust(authorityFile));
    ASSERT_TRUE(socket);
    // Closes the client side while the fixture's server still exists, as the server is destroyed
    // only after the test body ends.
    socket->close();
}

}  // namespace
}  // namespace ruzovired
