// The realtime channel's wire format: the socket URL, the two frames the client sends and the
// classification of every incoming frame.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "common/DeepJson.h"
#include "meetings/realtime/RealtimeWakeSignal.h"

namespace ruzovired {
namespace {

using Incoming = RealtimeWakeSignal::Incoming;

// The base gives only its host and port: its own path and query are dropped, and the scheme
// becomes wss even when the base says http, as the port case shows. The key is percent-encoded, so
// "a+b/c=" arrives as "a%2Bb%2Fc%3D"; a raw "+" in a query can be read as a space.
TEST(RealtimeSocketURL, IsTheBaseHostOverWssWithTheChannelPathAndTheKey) {
    struct Case {
        const char* name;
        const char* base;
        const char* key;
        const char* url;
    };
    const Case cases[] = {
        {"a base with its own path and query", "https://h.example/p?q=1", "k",
         "wss://h.example/realtime/v1/websocket?apikey=k&vsn=1.0.0"},
        {"a key of base64 characters", "https://h.example",
         "a+b/c=", "wss://h.example/realtime/v1/websocket?apikey=a%2Bb%2Fc%3D&vsn=1.0.0"},
        {"a port", "http://127.0.0.1:54321/", "k",
         "wss://127.0.0.1:54321/realtime/v1/websocket?apikey=k&vsn=1.0.0"},
        {"an IPv6 host", "https://[::1]:8443", "k",
         "wss://[::1]:8443/realtime/v1/websocket?apikey=k&vsn=1.0.0"},
    };
    for (const auto& c : cases) {
        const auto url = RealtimeWakeSignal::socketURL(c.base, c.key);
        // ASSERT rather than EXPECT, because the next line dereferences the optional.
        ASSERT_TRUE(url.has_value()) << c.name;
        EXPECT_EQ(url->string(), c.url) << c.name;
    }
    // A base that is no URL gives an empty optional, so a caller has to check before it dials.
    EXPECT_EQ(RealtimeWakeSignal::socketURL("not a url", "k"), std::nullopt);
}

TEST(RealtimeFrames, TheJoinAsksForTheWorkspacesPrivateMeetingsChannelWithTheAccessToken) {
    // Both sides are compared as parsed JSON, so the order of keys and the spacing of the frame
    // may change without failing the test.
    const auto frame = nlohmann::json::parse(RealtimeWakeSignal::joinFrame("token-1", "abc"));
    // The ref "1" ties the join to its answer: classify takes a phx_reply as the join's result
    // only when it carries this same string.
    const auto expected = nlohmann::json::parse(R"({
        "topic": "realtime:org:abc:meetings", "event": "phx_join", "ref": "1",
        "payload": {"access_token": "token-1", "config": {"private": true, "broadcast": {"self": false}}}})");
    EXPECT_EQ(frame, expected);
}

TEST(RealtimeFrames, TheHeartbeatGoesToThePhoenixTopic) {
    // The ref "hb" differs from the join's "1", which is how classify tells the two replies apart.
    EXPECT_EQ(nlohmann::json::parse(RealtimeWakeSignal::heartbeatFrame()),
              nlohmann::json::parse(R"({"topic":"phoenix","event":"heartbeat","ref":"hb","payload":{}})"));
}

TEST(RealtimeFrames, AJoinThatCannotBeWrittenIsEmpty) {
    // The byte 0xFF can't occur in UTF-8, so no JSON string can hold this token. The result is an
    // empty string and not an exception, and callers must treat empty as "no frame".
    EXPECT_EQ(RealtimeWakeSignal::joinFrame("\xff", "abc"), "");
}

TEST(RealtimeClassify, SortsEveryIncomingFrameAndCallsAnythingUnexpectedOther) {
    struct Case {
        const char* name;
        const char* text;
        Incoming kind;
    };
    // The order of checks shows in the cases: the event decides first, then the ref, then the
    // status. A reply with ref "1" is a join unless its status is the string "ok", so a missing
    // payload or the number 1 counts as refused. A reply with ref "hb" counts whatever its status,
    // since it proves the peer is alive. Types are strict: the number 1 as a ref is not "1".
    const Case cases[] = {
        {"join ok", R"({"event":"phx_reply","ref":"1","payload":{"status":"ok"}})", Incoming::joined},
        {"join error", R"({"event":"phx_reply","ref":"1","payload":{"status":"error"}})",
         Incoming::joinRefused},
        {"join without payload", R"({"event":"phx_reply","ref":"1"})", Incoming::joinRefused},
        {"join with a numeric status", R"({"event":"phx_reply","ref":"1","payload":{"status":1}})",
         Incoming::joinRefused},
        {"heartbeat reply", R"({"event":"phx_reply","ref":"hb","payload":{"status":"ok"}})",
         Incoming::heartbeatReply},
        {"heartbeat reply with error", R"({"event":"phx_reply","ref":"hb","payload":{"status":"error"}})",
         Incoming::heartbeatReply},
        {"reply to another ref", R"({"event":"phx_reply","ref":"2","payload":{"status":"ok"}})",
         Incoming::other},
        {"reply with a numeric ref", R"({"event":"phx_reply","ref":1,"payload":{"status":"ok"}})",
         Incoming::other},
        {"meetings broadcast", R"({"event":"broadcast","payload":{"event":"meetings"}})",
         Incoming::meetingsBroadcast},
        {"Meetings with a capital M", R"({"event":"broadcast","payload":{"event":"Meetings"}})",
         Incoming::other},
        {"broadcast without payload", R"({"event":"broadcast"})", Incoming::other},
        {"channel error", R"({"event":"phx_error"})", Incoming::closed},
        {"channel close", R"({"event":"phx_close","payload":{}})", Incoming::closed},
        {"system error", R"({"event":"system","payload":{"status":"error"}})", Incoming::closed},
        {"system ok", R"({"event":"system","payload":{"status":"ok"}})", Incoming::other},
        {"another event", R"({"event":"presence_state","payload":{}})", Incoming::other},
        {"not JSON", "x", Incoming::other},
        {"an array", "[]", Incoming::other},
        {"a numeric event", R"({"event":5})", Incoming::other},
        {"an empty object", "{}", Incoming::other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RealtimeWakeSignal::classify(c.text), c.kind) << c.name;
    }
}

// At an ordinary depth this text classifies as a meetings broadcast, so the result here comes from
// the nesting alone.
TEST(RealtimeClassification, AFrameNestedTooDeepIsOther) {
    for (const auto& c :
         testing::tooDeepVersionsOf(R"({"event":"broadcast","payload":{"event":"meetings"}})")) {
        EXPECT_EQ(RealtimeWakeSignal::classify(c.text), Incoming::other) << c.name;
    }
}

TEST(RealtimeBackoff, TheRedialRangeDoublesFromTwoSecondsAndStopsAtAMinute) {
    struct Case {
        std::int64_t failures;
        double upper;
    };
    // The upper end is 2 to the power of the failures, capped at 60: five failures give 32, six
    // would give 64 and get 60. A hundred failures check that the doubling doesn't overflow on a
    // long outage. The lower end stays 1.
    const Case cases[] = {{1, 2}, {2, 4}, {3, 8}, {4, 16}, {5, 32}, {6, 60}, {100, 60}};
    for (const auto& c : cases) {
        EXPECT_EQ(RealtimeWakeSignal::backoffRange(c.failures), (RealtimeWakeSignal::Range{1, c.upper}))
            << c.failures;
    }
}

}  // namespace
}  // namespace ruzovired
