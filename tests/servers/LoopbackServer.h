#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "common/Patience.h"
#include "servers/LoopbackCertificate.h"
#include "support/Sha256.h"

namespace ruzovired::testing {

// One request as the server received it.
struct RecordedRequest {
    std::string method;
    // The request target exactly as it came on the wire: path and query, still percent-encoded.
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The target up to "?".
    std::string path() const;
    // The target after "?" ("" when there is none).
    std::string query() const;
    // The first header of that name, letter case ignored.
    std::optional<std::string> header(std::string_view name) const;
};

// What the server does with one request.
struct LoopbackAnswer {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // Wait until releaseHeld() before answering.
    bool held = false;
    // Close the connection without any answer.
    bool dropConnection = false;
    // The body goes out in chunks without a Content-Length: the client learns its size only as it
    // arrives.
    bool chunked = false;
    // The Content-Length to declare instead of the body's size; when it is larger, the connection
    // closes once the body is out, short of what was declared.
    std::optional<std::size_t> declaredLength;
    // Once the body is out, the connection stays open with nothing more sent until releaseHeld()
    // or the server stops, then closes short: whatever the client decides, it decides on what
    // arrived so far.
    bool stallAfterBody = false;
    // The body goes out in chunks of two bytes, one each interval, until it is out or the server
    // stops: a trickle that keeps any idle limit at bay.
    std::optional<std::chrono::milliseconds> dripEvery;

    // A JSON answer ("Content-Type: application/json").
    static LoopbackAnswer json(int status, std::string body);
    static LoopbackAnswer withStatus(int status);
    static LoopbackAnswer dropped();
    LoopbackAnswer& withHeader(std::string name, std::string value);
    LoopbackAnswer& heldUntilReleased();
    LoopbackAnswer& chunkedBody();
    LoopbackAnswer& declaringLength(std::size_t length);
    LoopbackAnswer& stalledAfterBody();
    LoopbackAnswer& drippedEvery(std::chrono::milliseconds interval);
};

// One PUT body a sink received.
struct SunkPut {
    std::string target;
    std::int64_t length = 0;
    Sha256::Digest digest{};
    // Whether the whole body arrived and was answered.
    bool complete = false;
};

// How the server takes PUT bodies on a sink path: streamed into SHA-256 and a length, never kept.
struct PutSink {
    int status = 200;
    // Stop reading once this many bytes have arrived, until releasePaused().
    std::optional<std::int64_t> pauseAfter;
    // Cut the connection once this many bytes have arrived, without an answer.
    std::optional<std::int64_t> cutAfter;
    // Also write the body to this file, replacing it, for a harness that inspects what arrived.
    std::optional<std::filesystem::path> keepAs;
};

// An HTTP server on 127.0.0.1 at a free port that plays the workspace server and the auth provider
// in tests: answers are scripted per method and path, every request is recorded. A path with no
// script gets a 404. Given a certificate it speaks https instead, presenting that certificate.
class LoopbackServer {
  public:
    using Responder = std::function<LoopbackAnswer(const RecordedRequest&)>;

    LoopbackServer();
    // On that port of 127.0.0.1, for a test that starts the server after its client.
    explicit LoopbackServer(int port);
    // https on a free port, presenting the certificate (with the chain its PEM holds).
    explicit LoopbackServer(const LoopbackCertificate& certificate);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" ("https://…" when it speaks https).
    std::string baseURL() const;

    // Answers in the order they were scripted; the last one keeps answering once the others are
    // used up. `path` is the raw path, without the query.
    void script(std::string method, std::string path, LoopbackAnswer answer);
    // Decides every answer for that method and path from the request; wins over scripted answers.
    void respond(std::string method, std::string path, Responder responder);
    // Decides the answer to a request that no script or responder covers, which is a 404
    // "not_scripted" until then.
    void respondUnscripted(Responder responder);

    // Lets the answers held so far go out; answers scripted as held that arrive later wait for the
    // next release.
    void releaseHeld();

    // PUTs to the path stream into a sink instead of the scripted answers.
    void sinkPuts(std::string path, PutSink sink);
    // Told of each sink body that ended (whole or cut), on the request's thread, once sunkPuts()
    // holds it.
    void observeSunkPuts(std::function<void(const SunkPut&)> observer);
    // Lets paused sinks read on; sinks that pause later wait for the next release.
    void releasePaused();
    bool waitForPaused(std::size_t count,
                       std::chrono::milliseconds limit = ruzovired::testing::kPatience) const;
    std::vector<SunkPut> sunkPuts() const;
    // Wait until `count` sink bodies have ended (whole or cut).
    bool waitForSunkPuts(std::size_t count,
                         std::chrono::milliseconds limit = ruzovired::testing::kPatience) const;

    // A port of 127.0.0.1 on which nothing listens at the moment of the call.
    static int unusedPort();

    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount(std::string_view method, std::string_view path) const;
    // Wait (for at most `limit`) until `count` requests have arrived in all, or until `count`
    // answers are being held; return whether that happened.
    bool waitForRequests(std::size_t count,
                         std::chrono::milliseconds limit = ruzovired::testing::kPatience) const;
    bool waitForHeld(std::size_t count,
                     std::chrono::milliseconds limit = ruzovired::testing::kPatience) const;

  private:
    struct Impl;
    struct Route {
        std::deque<LoopbackAnswer> answers;
        Responder responder;
    };

    void start(int port);
    LoopbackAnswer answerFor(const RecordedRequest& request);
    std::optional<PutSink> sinkFor(const RecordedRequest& request);
    bool sinkChunk(SunkPut& put, Sha256& hash, const PutSink& sink, const char* data, std::size_t length,
                   const std::function<void()>& cut);
    void sinkEnded(SunkPut put);
    void waitUntilReleased();
    // Waits for the interval; false, at once, when the server stops.
    bool pauseUnlessStopping(std::chrono::milliseconds interval);

    std::unique_ptr<Impl> impl_;
    int port_ = 0;
    bool https_ = false;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<std::pair<std::string, std::string>, Route> routes_;
    Responder unscripted_;
    std::vector<RecordedRequest> requests_;
    std::map<std::string, PutSink> sinks_;
    std::function<void(const SunkPut&)> sunkObserver_;
    std::vector<SunkPut> sunk_;
    std::size_t pausedCount_ = 0;
    std::size_t pauseReleases_ = 0;
    std::size_t heldCount_ = 0;
    std::size_t releases_ = 0;
    bool stopping_ = false;
    std::thread listener_;
};

}  // namespace ruzovired::testing
