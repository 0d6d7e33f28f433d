#pragma once

#include <mutex>
#include <vector>

#include "LogEvent.h"
#include "RuzoviredEventLog.h"

namespace ruzovired {

// Test double of the event log: keeps every event recorded, from any thread, in order.
class RecordingEventLog final : public RuzoviredEventLog {
  public:
    void record(const LogEvent& event) override;

    std::vector<LogEvent> events() const;
    void clear();

  private:
    mutable std::mutex mutex_;
    std::vector<LogEvent> events_;
};

}  // namespace ruzovired
