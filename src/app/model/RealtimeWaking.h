#pragma once

#include <functional>
#include <memory>

#include "meetings/realtime/RealtimeWakeSignal.h"

namespace ruzovired {

// How the realtime wake signal is reached: the socket address, the credentials read at each
// connection (nothing while either is missing or unreadable) and how a socket is opened. The two
// functions may be called from any thread.
struct RealtimeWiring {
    Url socketURL;
    RealtimeWakeSignal::CredentialsSource credentials;
    RealtimeWakeSignal::Connect connect;
};

// The model's hold on one realtime wake signal. Every member returns at once except `stop`, which
// waits for the signal's thread; callbacks arrive on the signal's thread.
class RealtimeWaking {
  public:
    using Callback = RealtimeWakeSignal::Callback;
    using Factory = std::function<std::shared_ptr<RealtimeWaking>(const RealtimeWiring& wiring,
                                                                  Callback onSubscribed, Callback onPing)>;

    virtual ~RealtimeWaking() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void reconnectNow() = 0;
};

// The production signal: a 25 s heartbeat, real pauses, a uniform jitter and the system monotonic
// clock.
class RealtimeWakeSignalWaking final : public RealtimeWaking {
  public:
    explicit RealtimeWakeSignalWaking(std::unique_ptr<RealtimeWakeSignal> signal)
        : signal_(std::move(signal)) {}

    static Factory factory();

    void start() override { signal_->start(); }
    void stop() override { signal_->stop(); }
    void reconnectNow() override { signal_->reconnectNow(); }

  private:
    std::unique_ptr<RealtimeWakeSignal> signal_;
};

}  // namespace ruzovired
