#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "configuration/DevelopmentTrust.h"
#include "meetings/realtime/RealtimeSocket.h"
#include "support/Url.h"

namespace ruzovired {

// A text websocket over TLS on Boost.Beast. The peer is always verified (the system's authorities,
// or only the one given, with host-name checking). One I/O thread per socket runs every operation
// on a strand; `send` posts there and waits, so one thread may send while another receives. The I/O
// thread reads ahead of `receive` (a few texts at most), which waits for the next one without
// waking that thread, and runs the beats on a timer of its own, so that a beat costs it one wake
// for the timer and the write together. A binary frame that is valid UTF-8 is returned as text, any
// other is skipped; Beast answers control frames. A message longer than longestMessageBytes fails
// the receive and ends the connection. Errors are RealtimeSocketError and never quote a frame or
// the URL.
class BeastRealtimeSocket final : public RealtimeSocket {
  public:
    // How long the connect and the opening handshakes may take in all.
    static constexpr int connectTimeoutSeconds = 60;
    // The channel's messages (replies, heartbeat replies, a broadcast's wake-up, system notices) are
    // a few hundred bytes; this leaves wide room without letting the service make the client hold
    // and parse many megabytes.
    static constexpr std::size_t longestMessageBytes = 1024 * 1024;

    // Resolves, connects and completes the TLS and websocket handshakes of a "wss" URL; a stop
    // request aborts it. Throws RealtimeSocketError on any failure.
    static std::shared_ptr<RealtimeSocket> connect(
        const Url& url, std::stop_token stop, std::optional<std::filesystem::path> trustedAuthority = {});
    // The same under a development trust: a loopback host it covers is verified against its
    // authority alone and reached only at a loopback address; any other host as above.
    static std::shared_ptr<RealtimeSocket> connect(const Url& url, std::stop_token stop,
                                                   const DevelopmentTrust& trust);

    ~BeastRealtimeSocket() override;
    BeastRealtimeSocket(const BeastRealtimeSocket&) = delete;
    BeastRealtimeSocket& operator=(const BeastRealtimeSocket&) = delete;

    void send(const std::string& text) override;
    void sendWithoutWaiting(const std::string& text) override;
    void beatEvery(std::chrono::duration<double> interval, Beat beat) override;
    std::string receive() override;
    // Closes with code 1001 (going away); a pending `receive` fails.
    void close() override;

  private:
    struct Impl;
    explicit BeastRealtimeSocket(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> impl_;
};

}  // namespace ruzovired
