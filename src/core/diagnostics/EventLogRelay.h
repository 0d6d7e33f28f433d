#pragma once

#include <memory>
#include <mutex>

#include "RuzoviredEventLog.h"

namespace ruzovired {

// Handed to every producer before the file log exists; forwards to the log once it is attached.
// Events recorded before then are lost. Never queues or buffers: the target is called on the
// recording thread, outside the lock.
class EventLogRelay final : public RuzoviredEventLog {
  public:
    EventLogRelay() = default;

    // Sets or replaces where events go.
    void attach(std::shared_ptr<RuzoviredEventLog> target);
    void record(const LogEvent& event) override;

  private:
    std::mutex lock_;
    std::shared_ptr<RuzoviredEventLog> target_;
};

}  // namespace ruzovired
