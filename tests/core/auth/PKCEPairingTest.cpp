/*
 * Exercises the browser sign-in from the authorize URL to the exchange of the returned code for
 * tokens. Begin draws a state and a verifier and keeps them as the pending attempt; the callback
 * must bring that state back before the code and verifier go to the token endpoint. The helpers
 * take the state out of the URL as a browser would, and time and random bytes come from the
 * fixture, so expiry can be tested without waiting. Most tests use a stub transport; two send the
 * exchange over a loopback server to cover the wire format and a cancel in mid-flight.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "auth/PKCEPairing.h"
#include "auth/PairingCopy.h"
#include "auth/URLSessionTransport.h"
#include "auth/doubles/StubTransport.h"
#include "common/LogCapture.h"
#include "configuration/AppEnvironment.h"
#include "servers/LoopbackServer.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;
using Items = std::vector<std::pair<std::string, std::string>>;

// Undoes percent-encoding only: a plus stays a plus. A space sent as a plus would therefore not
// compare equal to the expected text, so the tests notice which encoding was used.
std::string decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Needs two characters after the percent sign. For "%2F" the digits give 47, the slash,
        // and the index skips both; a cut-off "%2" at the end is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Keeps order and duplicates, which a map would lose, because the order of the items is part of
// what is tested. A URL without a question mark has no items. The query runs to the end of the
// text, fragment included.
Items queryItems(const std::string& url) {
    Items items;
    auto question = url.find('?');
    if (question == std::string::npos) {
        return items;
    }
    std::string_view query(url);
    query.remove_prefix(question + 1);
    while (!query.empty()) {
        auto amp = query.find('&');
        // Splits before decoding. An encoded ampersand or equals sign inside a value, as in a
        // nested redirect URL, must not be taken for a separator.
        auto item = query.substr(0, amp);
        auto equals = item.find('=');
        // An item without an equals sign gets an empty value: "a=1&b" gives a with 1 and b with
        // nothing.
        items.emplace_back(decoded(item.substr(0, equals)),
                           equals == std::string_view::npos ? "" : decoded(item.substr(equals + 1)));
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    }
    return items;
}

// The first match wins. The marker for a missing item differs from an empty string, so a
// comparison can tell the two apart.
std::string valueOf(const Items& items, const std::string& name) {
    for (const auto& [key, value] : items) {
        if (key == name) {
            return value;
        }
    }
    return "<absent>";
}

// The state is nested: redirect_to is itself a URL, and the state is an item of its query.
// Decoding the outer item once yields that URL, which is then parsed in the same way.
std::string stateOf(const std::string& authorizeURL) {
    auto redirect = valueOf(queryItems(authorizeURL), "redirect_to");
    return valueOf(queryItems(redirect), "state");
}

// The clock and the random source given to a pairing capture this fixture, so a pairing must not
// outlive it. Changing now or randomFails takes effect on pairings that already exist.
class PKCEPairingTest : public ::testing::Test {
  protected:
    // Starts at a fixed moment, so a test never depends on the real time; tests add seconds to it.
    std::chrono::system_clock::time_point now{std::chrono::seconds(1'700'000'000)};
    int draws = 0;
    bool randomFails = false;
    // Answers with a usable token pair whenever nothing is queued, so tests that are not about the
    // exchange need no setup.
    std::shared_ptr<StubTransport> transport =
        std::make_shared<StubTransport>(HTTPResponse{200, R"({"access_token":"A","refresh_token":"R"})", {}});

    // With no transport given, the fixture's stub is used. The token URL can be replaced to point
    // at a loopback server or to carry a query of its own.
    std::unique_ptr<PKCEPairing> makePairing(
        std::shared_ptr<HTTPTransport> using_ = nullptr,
        const std::string& tokenURL = "https://auth.example/auth/v1/token",
        const std::string& authBase = "https://auth.example") {
        return std::make_unique<PKCEPairing>(
            joinURL(*Url::parse(authBase), "auth/v1/authorize"), *Url::parse(tokenURL), "anon-key",
            "orvik://auth-callback", "https://api.example/ruzovired/callback", "google",
            using_ ? using_ : transport, [this] { return now; },
            [this](std::size_t count) { return draw(count); });
    }

    std::optional<std::vector<std::uint8_t>> draw(std::size_t count) {
        if (randomFails) {
            return std::nullopt;
        }
        ++draws;
        // Fills the block with one byte that changes from draw to draw: 37, then 74, and so on
        // modulo 256. As 37 is odd, the first 256 draws all differ, so states and verifiers of
        // different attempts do not collide while the run stays repeatable.
        return std::vector<std::uint8_t>(count, static_cast<std::uint8_t>(draws * 37));
    }

    // Inserts both values as they are. A caller that needs a reserved character in the code must
    // pass it already encoded, such as "c%2Fd".
    static std::string callback(const std::string& state, const std::string& code = "the-code") {
        return "orvik://auth-callback?state=" + state + "&code=" + code;
    }

    // Empty means that tokens came back, so one comparison covers both the kind of failure and its
    // absence.
    static std::optional<PairingCallbackError> failure(const PKCEPairing::CallbackResult& result) {
        if (auto* error = std::get_if<PairingCallbackError>(&result)) {
            return *error;
        }
        return std::nullopt;
    }
};

TEST_F(PKCEPairingTest, ChallengeIsTheS256OfTheVerifier) {
    // The example pair of RFC 7636, appendix B.
    EXPECT_EQ(PKCEPairing::codeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    // These two bytes are "+/8=" in plain base64. The result shows both replaced characters, a
    // minus for the plus and an underscore for the slash, and the padding left out.
    const std::uint8_t bytes[] = {0xFB, 0xFF};
    EXPECT_EQ(PKCEPairing::base64URLEncode(bytes), "-_8");
}

TEST_F(PKCEPairingTest, BeginBuildsTheAuthorizeURLWithItsItemsInOrder) {
    auto pairing = makePairing();
    std::string url = pairing->begin({{"prompt", "select account"}});
    auto attempt = pairing->pendingAttempt();
    ASSERT_TRUE(attempt.has_value());
    // 32 bytes hold 256 bits, which at 6 bits a character take 43 characters without padding; RFC
    // 7636 asks for 43 to 128.
    EXPECT_EQ(attempt->codeVerifier.size(), 43u);
    EXPECT_NE(attempt->state, attempt->codeVerifier);
    EXPECT_EQ(attempt->codeChallenge, PKCEPairing::codeChallenge(attempt->codeVerifier));
    EXPECT_EQ(attempt->createdAt, now);

    EXPECT_EQ(url.substr(0, url.find('?')), "https://auth.example/auth/v1/authorize");
    // The state travels inside redirect_to, not as an item of its own, so it comes back through
    // the web callback. Items passed by the caller follow the fixed ones.
    const Items expected = {{"provider", "google"},
                            {"redirect_to", "https://api.example/ruzovired/callback?state=" + attempt->state},
                            {"code_challenge_method", "S256"},
                            {"code_challenge", attempt->codeChallenge},
                            {"apikey", "anon-key"},
                            {"prompt", "select account"}};
    EXPECT_EQ(queryItems(url), expected);
    EXPECT_EQ(url.find(attempt->codeVerifier), std::string::npos) << "the verifier never leaves the computer";
}

// Without random bytes the state and verifier would be guessable, so begin throws before it stores
// anything. A pending attempt left behind here could later be matched by a callback.
TEST_F(PKCEPairingTest, FailingRandomGeneratorStartsNoAttempt) {
    randomFails = true;
    auto pairing = makePairing();
    try {
        pairing->begin();
        FAIL() << "begin must not start an attempt without random bytes";
    } catch (const PairingCallbackError& error) {
        EXPECT_EQ(error, PairingCallbackError::randomUnavailable());
        EXPECT_EQ(PairingCopy::message(error), PairingCopy::couldNotFinish);
    }
    EXPECT_EQ(pairing->pendingAttempt(), std::nullopt);
}

// Both old state items go, and the new one is put last but before the fragment; a leftover would
// make it unclear which state counts. The value is encoded so that its blank and plus survive the
// round trip.
TEST_F(PKCEPairingTest, CallbackURIReplacesTheStateItem) {
    EXPECT_EQ(PKCEPairing::callbackURI("https://api.example/cb?state=old&keep=1&state=older#frag", "new"),
              "https://api.example/cb?keep=1&state=new#frag");
    EXPECT_EQ(PKCEPairing::callbackURI("https://api.example/cb", "a b+c"),
              "https://api.example/cb?state=a%20b%2Bc");
    EXPECT_THROW(PKCEPairing::callbackURI("not a url", "s"), PairingCallbackError);
}

TEST_F(PKCEPairingTest, ValidCallbackExchangesTheCodeOnce) {
    auto pairing = makePairing();
    std::string state = stateOf(pairing->begin());
    // Copied now because a successful callback clears the pending attempt, and the verifier is
    // needed below to check the request body.
    std::string verifier = pairing->pendingAttempt()->codeVerifier;

    auto result = pairing->handleCallback(callback(state));
    ASSERT_TRUE(std::holds_alternative<PairingTokens>(result));
    EXPECT_EQ(std::get<PairingTokens>(result), (PairingTokens{"A", "R"}));
    EXPECT_EQ(pairing->pendingAttempt(), std::nullopt);

    // The same link opened twice is recognised by its remembered state. It gets an error of its
    // own and no second exchange, as the request count shows.
    EXPECT_EQ(failure(pairing->handleCallback(callback(state))), PairingCallbackError::alreadyConsumed());
    ASSERT_EQ(transport->requestCount(), 1u);
    const URLRequest request = transport->requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, "https://auth.example/auth/v1/token?grant_type=pkce");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("apikey"), "anon-key");
    EXPECT_EQ(request.header("Authorization"), "Bearer anon-key");
    auto body = nlohmann::json::parse(request.body.value_or(""));
    EXPECT_EQ(body, (nlohmann::json{{"auth_code", "the-code"}, {"code_verifier", verifier}}));

    // The clock has not moved since the code was consumed, so 301 s is the age of the remembered
    // state. Past 300 s it is unknown and reads like one from an earlier attempt.
    now += 301s;
    EXPECT_EQ(failure(pairing->handleCallback(callback(state))), PairingCallbackError::staleAttempt())
        << "a consumed state is forgotten after 300 s";
}

// The address is checked first, then the state, then the code. The links with a wrong address
// carry a good state and code, and those with a bad state still have a code, so each case shows
// which check speaks first. None of them ends the attempt: the genuine callback may still arrive.
TEST_F(PKCEPairingTest, BadCallbacksFailInTheirOrder) {
    struct Case {
        std::string name;
        // A function instead of a text, because the state is known only after begin has run for
        // the case.
        std::function<std::string(const std::string& state)> url;
        PairingCallbackError expected;
        bool attemptStaysPending;
    };
    const std::vector<Case> cases = {
        {"host one letter off", [](auto& s) { return "orvik://auth-callbacc?state=" + s + "&code=c"; },
         PairingCallbackError::wrongCallbackHost(), true},
        {"no host", [](auto& s) { return "orvik:auth-callback?state=" + s + "&code=c"; },
         PairingCallbackError::wrongCallbackHost(), true},
        {"a web scheme", [](auto& s) { return "https://auth-callback/?state=" + s + "&code=c"; },
         PairingCallbackError::wrongCallbackHost(), true},
        {"the scheme in capitals", [](auto& s) { return "ORVIK://auth-callback?state=" + s + "&code=c"; },
         PairingCallbackError::wrongCallbackHost(), true},
        {"a scheme that only begins like ours",
         [](auto& s) { return "orvikx://auth-callback?state=" + s + "&code=c"; },
         PairingCallbackError::wrongCallbackHost(), true},
        {"no state", [](auto&) { return std::string("orvik://auth-callback?code=c"); },
         PairingCallbackError::mismatchedState(), true},
        {"state without a value", [](auto&) { return std::string("orvik://auth-callback?state&code=c"); },
         PairingCallbackError::mismatchedState(), true},
        {"another state", [](auto&) { return callback("someone-else"); },
         PairingCallbackError::mismatchedState(), true},
        {"empty code", [](auto& s) { return callback(s, ""); }, PairingCallbackError::missingCode(), true},
        {"no code", [](auto& s) { return "orvik://auth-callback?state=" + s; },
         PairingCallbackError::missingCode(), true},
    };
    for (const auto& c : cases) {
        auto pairing = makePairing();
        std::string state = stateOf(pairing->begin());
        EXPECT_EQ(failure(pairing->handleCallback(c.url(state))), c.expected) << c.name;
        EXPECT_EQ(pairing->pendingAttempt().has_value(), c.attemptStaysPending) << c.name;
    }
    // The stub is shared by all cases, so zero covers every one of them: a refused callback sends
    // no code anywhere.
    EXPECT_EQ(transport->requestCount(), 0u);
}

// The address is compared as text, not by what a URL parser would call equal. Capitals, a
// percent-encoded hyphen, an empty port or a bare slash are all refused, even though some of them
// could name the same host. Only the query is free: its items may come in either order, and an
// extra one is ignored.
TEST_F(PKCEPairingTest, OnlyTheCallbackAsRegisteredWithItsQueryIsTaken) {
    struct Case {
        std::string name;
        std::function<std::string(const std::string& state)> url;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"state first", [](auto& s) { return "orvik://auth-callback?state=" + s + "&code=c"; }, true},
        {"code first", [](auto& s) { return "orvik://auth-callback?code=c&state=" + s; }, true},
        {"with an item more", [](auto& s) { return "orvik://auth-callback?state=" + s + "&code=c&x=1"; },
         true},
        {"a user part", [](auto& s) { return "orvik://x@auth-callback?state=" + s + "&code=c"; }, false},
        {"a user and a password", [](auto& s) { return "orvik://x:y@auth-callback?state=" + s + "&code=c"; },
         false},
        {"a port", [](auto& s) { return "orvik://auth-callback:443?state=" + s + "&code=c"; }, false},
        {"an empty port", [](auto& s) { return "orvik://auth-callback:?state=" + s + "&code=c"; }, false},
        {"a bare slash", [](auto& s) { return "orvik://auth-callback/?state=" + s + "&code=c"; }, false},
        {"a path", [](auto& s) { return "orvik://auth-callback/x?state=" + s + "&code=c"; }, false},
        {"a fragment", [](auto& s) { return "orvik://auth-callback?state=" + s + "&code=c#f"; }, false},
        {"the host in capitals", [](auto& s) { return "orvik://AUTH-CALLBACK?state=" + s + "&code=c"; },
         false},
        {"the host percent-encoded", [](auto& s) { return "orvik://auth%2Dcallback?state=" + s + "&code=c"; },
         false},
        {"the host with a trailing dot",
         [](auto& s) { return "orvik://auth-callback.?state=" + s + "&code=c"; }, false},
        {"a host that only begins like ours",
         [](auto& s) { return "orvik://auth-callback.example?state=" + s + "&code=c"; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto pairing = makePairing();
        const std::string state = stateOf(pairing->begin());
        // The stub counts over all cases, so each case is measured from where the previous one
        // left off.
        const auto requestsBefore = transport->requestCount();
        const auto result = pairing->handleCallback(c.url(state));
        if (c.taken) {
            EXPECT_TRUE(std::holds_alternative<PairingTokens>(result));
            EXPECT_EQ(transport->requestCount(), requestsBefore + 1);
        } else {
            EXPECT_EQ(failure(result), PairingCallbackError::wrongCallbackHost());
            EXPECT_TRUE(pairing->pendingAttempt().has_value()) << "a refused link leaves the attempt waiting";
            EXPECT_EQ(transport->requestCount(), requestsBefore) << "no code of a refused link is exchanged";
        }
    }
}

// Before any begin there is nothing to match, so the callback is stale. A second begin replaces
// the first attempt, and the late callback of the first then fails against the pending state
// without ending it, so the second can still finish.
TEST_F(PKCEPairingTest, CallbackForAnEarlierAttemptOrNoAttempt) {
    auto pairing = makePairing();
    EXPECT_EQ(failure(pairing->handleCallback(callback("anything"))), PairingCallbackError::staleAttempt());
    std::string first = stateOf(pairing->begin());
    std::string second = stateOf(pairing->begin());
    auto result = pairing->handleCallback(callback(first));
    EXPECT_EQ(failure(result), PairingCallbackError::mismatchedState());
    EXPECT_EQ(PairingCopy::message(*failure(result)), PairingCopy::earlierAttempt);
    EXPECT_TRUE(std::holds_alternative<PairingTokens>(pairing->handleCallback(callback(second))));
}

TEST_F(PKCEPairingTest, AttemptExpiresAfterThreeHundredSeconds) {
    auto pairing = makePairing();
    std::string state = stateOf(pairing->begin());
    // The limit includes its end: an age of 300 s is accepted and 301 s is not.
    now += 300s;
    EXPECT_TRUE(std::holds_alternative<PairingTokens>(pairing->handleCallback(callback(state))))
        << "exactly 300 s is still current";

    state = stateOf(pairing->begin());
    now += 301s;
    EXPECT_EQ(failure(pairing->handleCallback(callback(state))), PairingCallbackError::attemptExpired());
    // The expired attempt was dropped when the first callback found it, so the same link now finds
    // nothing pending.
    EXPECT_EQ(failure(pairing->handleCallback(callback(state))), PairingCallbackError::staleAttempt());
}

// Seventeen states are abandoned but only sixteen are kept, so the first falls out and the second
// is the oldest still known. Just 17 s pass, well below the 300 s used elsewhere, so it is the
// number and not the age that removes it.
TEST_F(PKCEPairingTest, AbandonedAttemptsAreRememberedUpToSixteen) {
    auto pairing = makePairing();
    std::vector<std::string> states;
    for (int i = 0; i < 17; ++i) {
        states.push_back(stateOf(pairing->begin()));
        pairing->abandonPendingAttempt();
        now += 1s;
    }
    EXPECT_EQ(pairing->pendingAttempt(), std::nullopt);
    EXPECT_EQ(failure(pairing->handleCallback(callback(states[0]))), PairingCallbackError::staleAttempt())
        << "the earliest abandoned state is forgotten";
    auto quiet = failure(pairing->handleCallback(callback(states[1])));
    EXPECT_EQ(quiet, PairingCallbackError::abandonedAttempt());
    // No text: the user gave the attempt up, so a late callback from the browser needs no message.
    EXPECT_EQ(PairingCopy::message(*quiet), std::nullopt);

    std::string forgotten = stateOf(pairing->begin());
    // Forgetting leaves no trace, unlike abandoning. The late callback is then an unknown one,
    // which does have a message for the user.
    pairing->forgetPendingAttempt();
    EXPECT_EQ(failure(pairing->handleCallback(callback(forgotten))), PairingCallbackError::staleAttempt());
}

TEST_F(PKCEPairingTest, ExchangeAnswersMapToFailures) {
    struct Case {
        // Holds either an answer or a transport error, so one table covers both.
        StubTransport::Outcome answer;
        std::optional<PairingCallbackError> expected;
        std::string_view message;
    };
    // Only status 200 with both tokens as strings counts; a 201 with a good body fails, and so do
    // a missing token and a numeric one. The error carries the status, or -1 when no answer came
    // at all. In the last case both tokens are empty strings and the exchange succeeds, since they
    // are present and of the right type.
    const std::vector<Case> cases = {
        {HTTPResponse{201, R"({"access_token":"A","refresh_token":"R"})", {}},
         PairingCallbackError::tokenExchangeFailed(201), PairingCopy::couldNotFinish},
        {HTTPResponse{503, "", {}}, PairingCallbackError::tokenExchangeFailed(503),
         PairingCopy::serverUnreachable},
        {HTTPResponse{200, "<html>", {}}, PairingCallbackError::tokenExchangeFailed(200),
         PairingCopy::couldNotFinish},
        {HTTPResponse{200, R"({"access_token":"A"})", {}}, PairingCallbackError::tokenExchangeFailed(200),
         PairingCopy::couldNotFinish},
        {HTTPResponse{200, R"({"access_token":"A","refresh_token":7})", {}},
         PairingCallbackError::tokenExchangeFailed(200), PairingCopy::couldNotFinish},
        {TransportError::noResponse("URLError.-1001"), PairingCallbackError::tokenExchangeFailed(-1),
         PairingCopy::couldNotFinish},
        {HTTPResponse{200, R"({"access_token":"","refresh_token":""})", {}}, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        // A queued answer goes before the stub's standing one, so each case gets exactly its own.
        transport->enqueue(c.answer);
        auto pairing = makePairing();
        auto result = pairing->handleCallback(callback(stateOf(pairing->begin())));
        EXPECT_EQ(failure(result), c.expected);
        if (c.expected) {
            EXPECT_EQ(PairingCopy::message(*c.expected), c.message);
        }
    }
}

// The grant type is added only when the URL names none. Here it must appear once and unchanged;
// adding pkce as well would send two values for one item.
TEST_F(PKCEPairingTest, TokenURLThatNamesAGrantTypeKeepsIt) {
    auto pairing = makePairing(nullptr, "https://auth.example/auth/v1/token?grant_type=custom");
    pairing->handleCallback(callback(stateOf(pairing->begin())));
    ASSERT_EQ(transport->requestCount(), 1u);
    EXPECT_EQ(transport->requests().front().url, "https://auth.example/auth/v1/token?grant_type=custom");
}

// Uses the real transport, so headers and body are checked as a server receives them. The extra
// user object in the answer must not get in the way of the tokens.
TEST_F(PKCEPairingTest, ExchangeGoesOverTheWire) {
    testing::LoopbackServer server;
    server.script(
        "POST", "/auth/v1/token",
        testing::LoopbackAnswer::json(200, R"({"access_token":"A","refresh_token":"R","user":{}})"));
    auto pairing = makePairing(std::make_shared<URLSessionTransport>(), server.baseURL() + "/auth/v1/token");
    auto result = pairing->handleCallback(callback(stateOf(pairing->begin()), "c%2Fd"));
    EXPECT_EQ(std::get<PairingTokens>(result), (PairingTokens{"A", "R"}));
    ASSERT_EQ(server.requests().size(), 1u);
    const auto request = server.requests().front();
    EXPECT_EQ(request.target, "/auth/v1/token?grant_type=pkce");
    EXPECT_EQ(request.header("apikey"), "anon-key");
    // The code arrives encoded in the link and must be decoded once before it goes into the JSON
    // body; sent as "c%2Fd" it would be a different code.
    EXPECT_EQ(nlohmann::json::parse(request.body)["auth_code"], "c/d");
}

// The exchange runs on another thread and the server holds its answer back. By the time the tokens
// arrive the user has given up, so the pairing must look at the attempt again after the exchange
// and drop them.
TEST_F(PKCEPairingTest, AbandoningDuringTheExchangeDiscardsTheTokens) {
    testing::LoopbackServer server;
    server.script("POST", "/auth/v1/token",
                  testing::LoopbackAnswer::json(200, R"({"access_token":"A","refresh_token":"R"})")
                      .heldUntilReleased());
    auto pairing = makePairing(std::make_shared<URLSessionTransport>(), server.baseURL() + "/auth/v1/token");
    std::string state = stateOf(pairing->begin());
    auto pending = std::async(std::launch::async, [&] { return pairing->handleCallback(callback(state)); });
    // Makes sure that the request is with the server before the attempt is abandoned. Abandoned
    // any earlier, the callback would be refused without an exchange and the case in question
    // would not be reached.
    ASSERT_TRUE(server.waitForHeld(1));
    // Must come before the release; the other way round the tokens could be returned before the
    // attempt is given up.
    pairing->abandonPendingAttempt();
    server.releaseHeld();
    EXPECT_EQ(failure(pending.get()), PairingCallbackError::abandonedAttempt());
    EXPECT_EQ(server.requests().size(), 1u) << "the exchange itself completes";
}

TEST_F(PKCEPairingTest, LogsShowAtMostEightCharactersOfAStateAndNoSecrets) {
    // Created before begin, whose message is the first one checked.
    testing::LogCapture log;
    transport->enqueue(
        HTTPResponse{200, R"({"access_token":"ACCESS-SECRET","refresh_token":"REFRESH-SECRET"})", {}});
    auto pairing = makePairing();
    std::string state = stateOf(pairing->begin());
    std::string verifier = pairing->pendingAttempt()->codeVerifier;
    pairing->handleCallback(callback(state, "CODE-SECRET"));

    const auto messages = log.messages();
    // With no messages the loop below would pass without checking anything.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "begin: pending set, state=" + state.substr(0, 8));
    for (const auto& message : messages) {
        // Looks for the whole state, so the eight characters in the first message do not match.
        // The callback's host is on the list as well, since a logged callback link would carry the
        // code with it.
        for (const std::string& secret :
             {state, verifier, std::string("CODE-SECRET"), std::string("ACCESS-SECRET"),
              std::string("REFRESH-SECRET"), std::string("auth-callback")}) {
            EXPECT_EQ(message.find(secret), std::string::npos) << message;
        }
    }
}

TEST(PairingCopyTest, EveryFailureHasItsText) {
    using E = PairingCallbackError;
    // No text means that nothing is shown: the pairing is already done or was given up on purpose.
    // The line between a server that is out of reach and a general failure runs at 500, hence the
    // pair 500 and 499; -1, the value for no answer, falls on the general side.
    const std::vector<std::pair<E, std::optional<std::string_view>>> cases = {
        {E::tokenExchangeFailed(500), PairingCopy::serverUnreachable},
        {E::tokenExchangeFailed(499), PairingCopy::couldNotFinish},
        {E::tokenExchangeFailed(-1), PairingCopy::couldNotFinish},
        {E::mismatchedState(), PairingCopy::earlierAttempt},
        {E::alreadyConsumed(), std::nullopt},
        {E::attemptExpired(), PairingCopy::attemptExpiredMessage},
        {E::wrongCallbackHost(), PairingCopy::browserDidNotFinish},
        {E::staleAttempt(), PairingCopy::earlierAttempt},
        {E::abandonedAttempt(), std::nullopt},
        {E::missingCode(), PairingCopy::browserDidNotFinish},
        {E::storeFailed(), PairingCopy::couldNotSave},
        {E::notConfigured(), PairingCopy::notConfigured},
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(PairingCopy::message(error), text) << error.what();
    }
}

// Bases with and without the slash must give the same URLs. A plain joining of texts would produce
// a double slash, or a redirect the server does not know.
TEST(PKCEPairingConfigurationTest, TrailingSlashOnTheBasesChangesNothing) {
    auto makeEnvironment = [](const std::string& suffix) {
        return AppEnvironment(*Url::parse("https://api.example" + suffix),
                              *Url::parse("https://updates.example/appcast.xml"),
                              *Url::parse("https://auth.example" + suffix), "anon", std::nullopt,
                              std::nullopt, "ai.brenvale.ruzovired");
    };
    std::vector<std::string> urls;
    std::vector<std::string> tokenURLs;
    for (const std::string suffix : {"", "/"}) {
        // No answer is set, because the result of the exchange does not matter here; only the URL
        // it was sent to is read.
        auto stub = std::make_shared<StubTransport>();
        auto pairing = PKCEPairing::configured(makeEnvironment(suffix), stub);
        std::string url = pairing->begin();
        std::string state = stateOf(url);
        // This pairing draws real random bytes, so the state and the challenge after it differ
        // from run to run. Cutting the URL just before the state leaves the part that can be
        // compared.
        urls.push_back(url.substr(0, url.find(state)));
        pairing->handleCallback("orvik://auth-callback?state=" + state + "&code=c");
        tokenURLs.push_back(stub->requests().at(0).url);
    }
    EXPECT_EQ(urls[0], urls[1]);
    // The cut URL ends right where the state begins, so the added x becomes its value and the
    // nested redirect can be read as a complete URL.
    EXPECT_EQ(valueOf(queryItems(urls[0] + "x"), "redirect_to"),
              "https://api.example/ruzovired/callback?state=x");
    EXPECT_EQ(tokenURLs[0], tokenURLs[1]);
    EXPECT_EQ(tokenURLs[0], "https://auth.example/auth/v1/token?grant_type=pkce");
}

}  // namespace
}  // namespace ruzovired
