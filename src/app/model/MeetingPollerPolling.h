#pragma once

#include <memory>

#include "model/MeetingPolling.h"

namespace ruzovired {

// The production poller: the core's MeetingPoller on a monotonic clock that counts through sleep,
// the system wall clock, real pauses and a uniform jitter. Thread-safe as MeetingPoller is.
class MeetingPollerPolling final : public MeetingPolling {
  public:
    explicit MeetingPollerPolling(std::unique_ptr<MeetingPoller> poller) : poller_(std::move(poller)) {}

    static Factory factory();

    void start() override { poller_->start(); }
    void stop() override { poller_->stop(); }
    void dropCache() override { poller_->dropCache(); }
    MeetingPoller::PollOutcome handleWake() override { return poller_->handleWake(); }
    MeetingPoller::PollSnapshot pollSnapshot() const override { return poller_->pollSnapshot(); }

  private:
    std::unique_ptr<MeetingPoller> poller_;
};

}  // namespace ruzovired
