#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/SystemLogSink.h"

namespace ruzovired {

// Sends each line to journald with MESSAGE, PRIORITY, SYSLOG_IDENTIFIER and CATEGORY fields.
class JournaldSystemLogSink final : public SystemLogSink {
  public:
    void write(SystemLogLevel level, std::string_view category, std::string_view message) override;

    // The "NAME=value" fields one line is sent with.
    static std::vector<std::string> fields(SystemLogLevel level, std::string_view category,
                                           std::string_view message);
    // Whether the journal's socket is there to send to.
    static bool isReachable();
};

}  // namespace ruzovired
