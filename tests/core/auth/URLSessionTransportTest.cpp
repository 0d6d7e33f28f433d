/*
 * Checks the HTTP transport against a loopback server that records what it received, so both the
 * bytes on the wire and the returned result can be compared. Tests script an answer for a path,
 * send a request and then look at the response or the error and at the server's request list. Much
 * of the file concerns which error a failure maps to, since unreachable means that the request
 * cannot have landed while noResponse leaves that open. The remaining tests cover limits on time
 * and size, name resolution and cancellation.
 */
#include "auth/URLSessionTransport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <limits>

#include "auth/TransportError.h"
#include "servers/LoopbackServer.h"
#include "support/CancellationError.h"

namespace ruzovired {
namespace {

using testing::LoopbackAnswer;
using testing::LoopbackServer;

class URLSessionTransportTest : public ::testing::Test {
  protected:
    // The path and query are appended as they are, so percent escapes reach the transport exactly
    // as the test wrote them.
    URLRequest request(std::string method, std::string pathAndQuery, std::optional<std::string> body = {}) {
        URLRequest r;
        r.url = server.baseURL() + pathAndQuery;
        r.method = std::move(method);
        r.body = std::move(body);
        return r;
    }

    // Turns the expected throw into a value that can be compared. Other exceptions, such as a
    // cancellation, pass through and fail the test.
    TransportError failure(const URLRequest& r) {
        try {
            transport.send(r);
        } catch (const TransportError& error) {
            return error;
        }
        ADD_FAILURE() << "send did not fail";
        // Needed only to return something; the failure recorded above already decides the test.
        return TransportError::nonHTTPResponse();
    }

    // Declared before the transport so that it is destroyed after it.
    LoopbackServer server;
    URLSessionTransport transport;
};

TEST_F(URLSessionTransportTest, SendsMethodTargetHeadersAndBodyExactlyAndReturnsAnyStatus) {
    struct Case {
        std::string method;
        std::optional<std::string> body;
        int status;
    };
    // POST appears with and without a body because the two must differ on the wire: without one,
    // no Content-Type may be sent.
    for (const Case& c :
         {Case{"GET", std::nullopt, 200}, Case{"POST", "{\"a\":1}", 201}, Case{"POST", std::nullopt, 500},
          Case{"PUT", "{}", 404}, Case{"PATCH", "{\"b\":2}", 409}, Case{"DELETE", std::nullopt, 204}}) {
        SCOPED_TRACE(c.method);
        // The escaped dots must arrive as written. A transport that decoded them would see a
        // parent directory and could shorten the path. Ending in the status gives each case a
        // path, and so a script, of its own.
        const std::string path = "/api/ruzovired/meetings/%2E%2E/" + std::to_string(c.status);
        server.script(c.method, path,
                      LoopbackAnswer::json(c.status, c.status == 204 ? "" : R"({"error":"x"})")
                          .withHeader("Retry-After", "30"));
        auto r = request(c.method, path + "?a=1&b=%2B", c.body);
        if (c.body) {
            r.setHeader("Content-Type", "application/json");
        }
        r.setHeader("X-Orvik-Platform", "linux");
        const HTTPResponse response = transport.send(r);
        EXPECT_EQ(response.status, c.status);
        // Asked for in lower case although the server sends Retry-After, since header names do not
        // depend on case.
        EXPECT_EQ(response.header("retry-after"), "30");
        if (c.status != 204) {
            EXPECT_EQ(response.errorMessage(), "x");
        }

        const auto received = server.requests().back();
        EXPECT_EQ(received.method, c.method);
        // %2B must stay escaped: a bare plus in a query is often read as a space.
        EXPECT_EQ(received.target, path + "?a=1&b=%2B");
        EXPECT_EQ(received.body, c.body.value_or(""));
        EXPECT_EQ(received.header("X-Orvik-Platform"), "linux");
        // libcurl can add an Expect header of its own accord, which would make the request differ
        // from the one asked for.
        EXPECT_EQ(received.header("Expect"), std::nullopt);
        EXPECT_EQ(received.header("Content-Type"),
                  c.body ? std::optional<std::string>("application/json") : std::nullopt);
    }
}

TEST_F(URLSessionTransportTest, ARedirectIsAnAnswerAndIsNeverFollowed) {
    server.script("GET", "/moved",
                  LoopbackAnswer::withStatus(302).withHeader("Location", server.baseURL() + "/target"));
    EXPECT_EQ(transport.send(request("GET", "/moved")).status, 302);
    // Following the Location header would have produced a request to /target on this same server.
    EXPECT_EQ(server.requestCount("GET", "/target"), 0U);
}

TEST_F(URLSessionTransportTest, FailuresSayWhetherTheRequestCanHaveLanded) {
    // The server has received the request before it drops the connection, so the error must not
    // claim that nothing landed.
    server.script("GET", "/drop", LoopbackAnswer::dropped());
    EXPECT_EQ(failure(request("GET", "/drop")), TransportError::noResponse("URLError.-1005"));

    URLRequest injected = request("GET", "/x");
    // The line break would end the header and start a second one, X-Evil, so the whole request is
    // refused before it is sent.
    injected.setHeader("X-Token", "a\r\nX-Evil: 1");
    EXPECT_EQ(failure(injected), TransportError::unreachable("URLError.-1000"));

    URLRequest notAURL;
    notAURL.url = "no url";
    EXPECT_EQ(failure(notAURL), TransportError::unreachable("URLError.-1000"));

    URLRequest otherScheme;
    // Well formed, but with a scheme the transport does not speak, hence another code than for
    // text that is no URL.
    otherScheme.url = "ftp://127.0.0.1/x";
    EXPECT_EQ(failure(otherScheme), TransportError::unreachable("URLError.-1002"));
    EXPECT_EQ(server.requestCount("GET", "/x"), 0U);
}

// A limit libcurl's whole seconds and milliseconds cannot hold is refused before anything is sent,
// as a malformed request is; the longest one allowed is a day.
TEST_F(URLSessionTransportTest, AnIdleLimitOrDeadlineThatIsNoNumberOrOutOfRangeIsRefusedBeforeSending) {
    server.script("GET", "/x", LoopbackAnswer::json(200, "{}"));
    // Comparisons with NaN are false, so a check that merely asks whether a value is too large
    // would let it through.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double idle;
        std::optional<double> deadline;
        bool refused;
    };
    // Both sides of the upper bound are covered: 86400 seconds pass and 86401 are refused. With no
    // deadline given, the idle limit is doubled, so 1e300 fails through its derived deadline and
    // an idle limit of 0 leaves no time at all.
    const Case cases[] = {
        {"an idle limit that is no number", nan, 10.0, true},
        {"a deadline that is no number", 10, nan, true},
        {"an infinite deadline", 10, infinity, true},
        {"a deadline beyond any clock", 10, 1e300, true},
        {"an idle limit whose doubled deadline is out of range", 1e300, std::nullopt, true},
        {"a negative deadline", 10, -1.0, true},
        {"no time at all", 0, std::nullopt, true},
        {"a day to the second", 60, 24 * 60 * 60.0, false},
        {"a day and a second", 60, 24 * 60 * 60.0 + 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The local variable hides the fixture's method of the same name, so the call needs
        // this->.
        URLRequest request = this->request("GET", "/x");
        request.timeoutInterval = c.idle;
        request.deadlineInterval = c.deadline;
        // Taken afresh for each case because the accepted one does reach the server and raises the
        // count for those after it.
        const auto before = server.requestCount("GET", "/x");
        if (!c.refused) {
            EXPECT_EQ(transport.send(request).status, 200);
            continue;
        }
        const auto error = failure(request);
        EXPECT_EQ(error, TransportError::unreachable("URLError.-1000"));
        EXPECT_FALSE(error.retryCanSucceed());
        EXPECT_EQ(server.requestCount("GET", "/x"), before);
    }
}

TEST_F(URLSessionTransportTest, AnAnswerBodyBeyondSixteenMebibytesEndsTheTransfer) {
    constexpr std::size_t kLimit = 16 * 1024 * 1024;
    // A body of exactly 16777216 bytes is still accepted; the one below, a single byte longer, is
    // not.
    server.script("GET", "/limit", LoopbackAnswer::json(200, std::string(kLimit, ' ')));
    EXPECT_EQ(transport.send(request("GET", "/limit")).body.size(), kLimit);

    server.script("GET", "/huge", LoopbackAnswer::json(200, std::string(kLimit + 1, ' ')));
    const auto error = failure(request("GET", "/huge"));
    // The error carries the limit and not the size of the answer, as the transfer ends once the
    // limit is passed.
    EXPECT_EQ(error, TransportError::answerTooLarge(kLimit));
    EXPECT_EQ(error.description(), "answerTooLarge(\"the answer is larger than 16777216 bytes\")");
    EXPECT_FALSE(error.retryCanSucceed());
}

// A server that keeps the line busy with a trickle defeats the idle limit; the deadline of the whole
// exchange still ends the request, with the time-out error, soon after it passes.
TEST_F(URLSessionTransportTest, ADrippingAnswerFailsWithTheTimeOutOnceTheWholeExchangeOutlastsItsDeadline) {
    // Two bytes every tenth of a second: always fast enough for the idle limit, and forty seconds
    // for the whole body.
    constexpr auto kDripFor = std::chrono::seconds(40);
    // 800 bytes at two per drip make 400 drips, or 40 seconds at 100 milliseconds each. A change
    // to the size or the interval must be carried over to kDripFor, which the time check at the
    // end relies on.
    server.script(
        "GET", "/drip",
        LoopbackAnswer::json(200, std::string(800, ' ')).drippedEvery(std::chrono::milliseconds(100)));
    struct Case {
        const char* name;
        double idle;
        std::optional<double> deadline;
        double expectedDeadline;
    };
    // The second case gives no deadline, so an idle limit of 1 second must produce one of 2
    // seconds.
    const Case cases[] = {
        {"a deadline of its own", 60, 1.5, 1.5},
        {"twice the idle limit when none is given", 1, std::nullopt, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        URLRequest request = this->request("GET", "/drip");
        request.timeoutInterval = c.idle;
        request.deadlineInterval = c.deadline;
        EXPECT_EQ(request.deadline(), c.expectedDeadline);
        const auto started = std::chrono::steady_clock::now();
        try {
            transport.send(request);
            ADD_FAILURE() << "the dripped answer was waited for to its end";
        } catch (const TransportError& error) {
            // The request did arrive and part of the answer came back, so a time-out here is
            // noResponse and not unreachable.
            EXPECT_EQ(error, TransportError::noResponse("URLError.-1001"));
        }
        // Far below the drip's length, however loaded the machine: the deadline ended it, not the
        // server.
        EXPECT_LT(std::chrono::steady_clock::now() - started, kDripFor / 2);
    }
}

// A plain TEST under a suite name of its own, because GoogleTest does not allow TEST and TEST_F to
// share one suite.
TEST(URLSessionTransport, AClosedPortNeverLands) {
    int port = 0;
    {
        // The server lives just long enough to be given a free port; once it is destroyed nothing
        // listens there and the connection is refused.
        LoopbackServer gone;
        port = gone.port();
    }
    URLRequest r;
    r.url = "http://127.0.0.1:" + std::to_string(port) + "/x";
    try {
        URLSessionTransport().send(r);
        FAIL() << "a closed port answered";
    } catch (const TransportError& error) {
        EXPECT_EQ(error, TransportError::unreachable("URLError.-1004"));
        EXPECT_TRUE(error.provesRequestNeverLanded());
    }
}

TEST_F(URLSessionTransportTest, ALocalhostNameIsPinnedToTheLoopback) {
    server.script("GET", "/pinned", LoopbackAnswer::json(200, "{}"));
    URLRequest r;
    // The connection must go to the loopback address without the name being set up anywhere, while
    // the Host header keeps the name and port from the URL.
    r.url = "http://workspace.localhost:" + std::to_string(server.port()) + "/pinned";
    EXPECT_EQ(transport.send(r).status, 200);
    EXPECT_EQ(server.requests().back().header("Host"),
              "workspace.localhost:" + std::to_string(server.port()));
}

TEST_F(URLSessionTransportTest, AStopRequestAbortsATransferInFlight) {
    server.script("GET", "/slow", LoopbackAnswer::json(200, "{}").heldUntilReleased());
    std::stop_source stop;
    // The future is declared after the stop source, and its destructor waits for the task, so the
    // task cannot outlive what it captures.
    auto sending = std::async(std::launch::async,
                              [&] { return transport.send(request("GET", "/slow"), stop.get_token()); });
    // Waits until the server holds the request; stopping earlier would test a transfer that had
    // not yet begun.
    ASSERT_TRUE(server.waitForHeld(1));
    stop.request_stop();
    EXPECT_THROW(sending.get(), CancellationError);
    server.releaseHeld();

    std::stop_source early;
    early.request_stop();
    // A token that is already stopped must prevent the send altogether, so the count below stays
    // at the one request from the first half.
    EXPECT_THROW(transport.send(request("GET", "/slow"), early.get_token()), CancellationError);
    EXPECT_EQ(server.requestCount("GET", "/slow"), 1U);
}

}  // namespace
}  // namespace ruzovired
