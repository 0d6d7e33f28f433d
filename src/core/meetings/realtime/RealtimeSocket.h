#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace ruzovired {

// How a realtime socket failed; the text says which step and never holds a frame or the URL.
class RealtimeSocketError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A text websocket as the realtime wake signal uses it. `send` and `receive` block their caller
// and throw RealtimeSocketError on failure; one thread may send while another receives. `close`
// may come from any thread: a pending or later `receive` then fails, and a second call does nothing.
class RealtimeSocket {
  public:
    // The next text to keep the connection alive with, or nothing to end it.
    using Beat = std::function<std::optional<std::string>()>;

    virtual ~RealtimeSocket() = default;
    virtual void send(const std::string& text) = 0;
    // Hands the text over and returns before it is written: a write that fails closes the socket,
    // so the pending or next `receive` fails. Throws RealtimeSocketError when closed already.
    virtual void sendWithoutWaiting(const std::string& text) = 0;
    // Calls `beat` every `interval` from now on, on whichever thread the socket does its own work,
    // and sends what it returns as sendWithoutWaiting() does; a beat that returns nothing closes the
    // socket, and closing ends the beats. Once per socket.
    virtual void beatEvery(std::chrono::duration<double> interval, Beat beat) = 0;
    // The next incoming text.
    virtual std::string receive() = 0;
    virtual void close() = 0;
};

}  // namespace ruzovired
