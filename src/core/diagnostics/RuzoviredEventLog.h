#pragma once

namespace ruzovired {

class LogEvent;

// The one operation every producer of events holds. Implementations never fail and never block
// the caller for long.
class RuzoviredEventLog {
  public:
    virtual ~RuzoviredEventLog() = default;
    virtual void record(const LogEvent& event) = 0;
};

}  // namespace ruzovired
