#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "meetings/realtime/RealtimeSocket.h"

namespace ruzovired {

// Test double base: hands every call to the socket it wraps, so that a double overrides only the
// calls it watches or holds. Thread-safe as the wrapped socket is; shares it.
class PassThroughRealtimeSocket : public RealtimeSocket {
  public:
    explicit PassThroughRealtimeSocket(std::shared_ptr<RealtimeSocket> socket);

    void send(const std::string& text) override;
    void sendWithoutWaiting(const std::string& text) override;
    void beatEvery(std::chrono::duration<double> interval, Beat beat) override;
    std::string receive() override;
    void close() override;

  protected:
    RealtimeSocket& wrapped() { return *socket_; }

  private:
    std::shared_ptr<RealtimeSocket> socket_;
};

}  // namespace ruzovired
