/*
 * Drives UpdateFeedFetcher against a loopback server that offers a feed at /appcast.xml and its
 * detached signature at /appcast.xml.sig. A fetch that succeeds gives a parsed feed, which the
 * tests then ask for a candidate above a running build. The other tests check that a wrong
 * signature, an oversized feed, a refused address or redirect, a server error or a stop ends the
 * fetch with the matching exception. Request counts on the server show what was, or was not, sent.
 */
#include "updates/UpdateFeedFetcher.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "UpdateTestFailure.h"
#include "UpdateTestKey.h"
#include "servers/LoopbackServer.h"
#include "support/CancellationError.h"
#include "updates/UpdateFetchError.h"

namespace ruzovired {
namespace {

using testing::LoopbackAnswer;
using testing::LoopbackServer;
using testing::UpdateTestKey;

class UpdateFeedFetcherTest : public ::testing::Test {
  protected:
    // A feed offering one build for this machine, its archive on the loopback server.
    std::string feedOffering(const std::string& build, const std::string& padding = "") const {
        // The archive's length and signature are placeholders that need only be well formed, as no
        // test here downloads the archive.
        return "<?xml version=\"1.0\"?>\n<updates>" + padding + "<release build=\"" + build +
               "\" version=\"0.5.0\"><archive arch=\"" + UpdateFeed::runningMachine() + "\" url=\"" +
               server.baseURL() + "/builds/" + build + ".tar.gz\" length=\"10\" signature=\"" +
               key.signBase64("archive") + "\"/></release></updates>\n";
    }
    // A feed of exactly `size` bytes, padded with a comment.
    std::string feedOfSize(std::size_t size) const {
        // The bare feed already contains the empty comment's delimiters, so the missing bytes are
        // exactly size minus its length. If it were 400 bytes and 1000 were asked for, 600 letters
        // would go in. A size below the bare length would wrap around, as the subtraction is
        // unsigned.
        const std::string bare = feedOffering("4100", "<!---->");
        return feedOffering("4100", "<!--" + std::string(size - bare.size(), 'p') + "-->");
    }
    // Without a signature, the signature route is left as it was, including any answer from an
    // earlier call. A caller that wants it absent must reset it first.
    void serve(const std::string& feed, const std::optional<std::string>& signature) {
        server.respond("GET", "/appcast.xml", [feed](const auto&) {
            LoopbackAnswer answer;
            answer.body = feed;
            return answer.withHeader("Content-Type", "application/xml");
        });
        if (signature) {
            server.respond("GET", "/appcast.xml.sig", [signature](const auto&) {
                LoopbackAnswer answer;
                // The newline after the signature means that each accepted feed also shows that a
                // trailing line break is tolerated.
                answer.body = *signature + "\n";
                return answer;
            });
        }
    }
    UpdateFeedFetcher fetcher() const {
        return UpdateFeedFetcher(*Url::parse(server.baseURL() + "/appcast.xml"), key.publicKey());
    }
    std::optional<std::string> checkAt(const std::string& running) const {
        // A feed that offers nothing newer gives nullopt, while a failed fetch throws out of this
        // method, so the two can't be confused.
        const auto candidate = fetcher().fetch().candidate(UpdateFeed::runningMachine(), running);
        return candidate ? std::optional(candidate->build) : std::nullopt;
    }

    LoopbackServer server;
    UpdateTestKey key;
};

TEST_F(UpdateFeedFetcherTest, ASignedFeedIsReadAndOffersOnlyABuildAboveTheRunningOne) {
    struct OfferCase {
        std::string offered;
        std::optional<std::string> found;
    };
    // With 4002 running, 4100 is offered, while the equal 4002 and the older 3999 are not.
    for (const auto& offer :
         std::vector<OfferCase>{{"4100", "4100"}, {"4002", std::nullopt}, {"3999", std::nullopt}}) {
        SCOPED_TRACE(offer.offered);
        const std::string feed = feedOffering(offer.offered);
        serve(feed, key.signBase64(feed));
        EXPECT_EQ(checkAt("4002"), offer.found);
    }
    // Three fetches make three signature requests: the signature is fetched again each time, also
    // when the feed offers nothing.
    EXPECT_EQ(server.requestCount("GET", "/appcast.xml.sig"), 3u);
}

TEST_F(UpdateFeedFetcherTest, AFeedThatIsNotSignedByTheKeyOrTooLargeIsRefusedBeforeItIsRead) {
    // Each refused feed offers 4100 and is well formed, so a fetch that read it anyway would find it.
    const std::string feed = feedOffering("4100");
    std::string changed = feed;
    // Turns the version 0.5.0 into 9.5.0. The feed stays well formed and keeps its length, so only
    // the signature check can refuse it.
    changed[changed.find("0.5.0")] = '9';
    const UpdateTestKey otherKey;
    // One byte over the limit, and correctly signed below, so that its size is the sole ground for
    // refusal.
    const std::string oversized = feedOfSize(UpdateFeedFetcher::feedLimit + 1);
    using Verification = UpdateVerificationError;
    using Subject = UpdateVerificationError::Subject;
    struct RefusedFeed {
        std::string name;
        std::string served;
        std::optional<std::string> signature;
        testing::UpdateFailureCase expected;
    };
    const std::string feedURL = server.baseURL() + "/appcast.xml";
    // The expected values keep apart a well-formed signature that doesn't verify, text that can't
    // be a signature, a signature that can't be fetched, and a feed that exceeds the limit.
    const std::vector<RefusedFeed> refusedFeeds = {
        {"one changed byte", changed, key.signBase64(feed),
         Verification::Case(Verification::BadSignature{Subject::feed})},
        {"another key's signature", feed, otherKey.signBase64(feed),
         Verification::Case(Verification::BadSignature{Subject::feed})},
        {"a signature that is not one", feed, "c2lnbmF0dXJl",
         Verification::Case(Verification::MalformedSignature{Subject::feed})},
        {"no signature", feed, std::nullopt,
         UpdateFetchError::Case(UpdateFetchError::HTTPStatus{feedURL + ".sig", 404})},
        {"a feed of 1 MiB and one byte", oversized, key.signBase64(oversized),
         UpdateFetchError::Case(UpdateFetchError::TooLarge{feedURL, UpdateFeedFetcher::feedLimit})},
    };
    for (const auto& refused : refusedFeeds) {
        SCOPED_TRACE(refused.name);
        // Clears the signature left by the previous case. Otherwise the case without a signature
        // would be given the malformed one before it and fail with MalformedSignature instead of
        // the 404.
        server.respond("GET", "/appcast.xml.sig",
                       [](const auto&) { return LoopbackAnswer::withStatus(404); });
        serve(refused.served, refused.signature);
        EXPECT_EQ(testing::updateFailureOf([&] { fetcher().fetch(); }), refused.expected);
    }
}

TEST_F(UpdateFeedFetcherTest, AFeedOfExactly1MiBIsAccepted) {
    // The accepted side of the boundary: the limit is inclusive, and one more byte is refused in
    // the test above.
    const std::string feed = feedOfSize(UpdateFeedFetcher::feedLimit);
    ASSERT_EQ(feed.size(), UpdateFeedFetcher::feedLimit);
    serve(feed, key.signBase64(feed));
    EXPECT_EQ(checkAt("4002"), "4100");
}

TEST_F(UpdateFeedFetcherTest, TheFeedServerMayOnlyRedirectToHttps) {
    const std::string feed = feedOffering("4100");
    serve(feed, key.signBase64(feed));
    // The target is plain http on the loopback server, which is accepted as a feed address
    // elsewhere in these tests but not as the destination of a redirect.
    server.script("GET", "/moved.xml",
                  LoopbackAnswer::withStatus(302).withHeader("Location", server.baseURL() + "/appcast.xml"));
    const UpdateFeedFetcher moved(*Url::parse(server.baseURL() + "/moved.xml"), key.publicKey());
    try {
        moved.fetch();
        ADD_FAILURE() << "followed a redirect to plain http";
    } catch (const UpdateFetchError& error) {
        EXPECT_TRUE(std::holds_alternative<UpdateFetchError::RefusedRedirect>(error.which())) << error.what();
    }
    // The exception alone could come after the target had been contacted; the zero count shows
    // that the redirect was not followed.
    EXPECT_EQ(server.requestCount("GET", "/appcast.xml"), 0u);
}

TEST_F(UpdateFeedFetcherTest, PlainHttpOffThisComputerIsRefusedWithoutARequest) {
    const UpdateFeedFetcher offLoopback(*Url::parse("http://updates.example/appcast.xml"), key.publicKey());
    try {
        offLoopback.fetch();
        ADD_FAILURE() << "fetched";
    } catch (const UpdateFetchError& error) {
        // Compares the whole case, so the error must also carry the refused address unchanged.
        EXPECT_EQ(error.which(),
                  UpdateFetchError::Case(UpdateFetchError::RefusedURL{"http://updates.example/appcast.xml"}));
    }
}

TEST_F(UpdateFeedFetcherTest, AFeedServerThatIsDownOrAnswersAnErrorFailsTheFetch) {
    server.script("GET", "/appcast.xml", LoopbackAnswer::withStatus(503));
    EXPECT_THROW(fetcher().fetch(), UpdateFetchError);
    // Nobody listens on this port, so the connection itself fails. That must be reported as
    // Unreachable, unlike the 503 above, where a server did answer.
    const UpdateFeedFetcher nobody(
        *Url::parse("http://127.0.0.1:" + std::to_string(LoopbackServer::unusedPort()) + "/appcast.xml"),
        key.publicKey());
    try {
        nobody.fetch();
        ADD_FAILURE() << "fetched";
    } catch (const UpdateFetchError& error) {
        EXPECT_TRUE(std::holds_alternative<UpdateFetchError::Unreachable>(error.which())) << error.what();
    }
}

TEST_F(UpdateFeedFetcherTest, AStoppedFetchSendsNothing) {
    std::stop_source stop;
    // The stop is requested before the fetch begins, so the token has to be checked before the
    // first request goes out.
    stop.request_stop();
    EXPECT_THROW(fetcher().fetch(stop.get_token()), CancellationError);
    EXPECT_TRUE(server.requests().empty());
}

TEST(UpdateSignatureURLTest, TheSignatureSitsAtTheFeedsPathWithSigAppended) {
    struct SignatureURLCase {
        std::string feed;
        std::string signature;
    };
    // The suffix goes at the end of the path, not of the whole address: /linux/feed?channel=beta
    // becomes /linux/feed.sig?channel=beta. The port and the query are kept, while the fragment
    // #top is dropped.
    for (const auto& each : std::vector<SignatureURLCase>{
             {"https://updates.example/appcast.xml", "https://updates.example/appcast.xml.sig"},
             {"https://updates.example/linux/feed?channel=beta",
              "https://updates.example/linux/feed.sig?channel=beta"},
             {"https://updates.example:8443/a.xml#top", "https://updates.example:8443/a.xml.sig"},
         }) {
        EXPECT_EQ(UpdateFeedFetcher::signatureURL(*Url::parse(each.feed)), each.signature);
    }
}

}  // namespace
}  // namespace ruzovired
