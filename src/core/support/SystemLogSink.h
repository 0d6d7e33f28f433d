#pragma once

#include <string_view>

namespace ruzovired {

enum class SystemLogLevel { debug, info, notice, warning, error, fault };

// Where the system log's lines go: the journal, standard error, or a test's capture.
class SystemLogSink {
  public:
    virtual ~SystemLogSink() = default;
    // The message arrives with its line breaks already replaced.
    virtual void write(SystemLogLevel level, std::string_view category, std::string_view message) = 0;
};

// The level's name as standard-error lines print it ("debug" .. "fault").
std::string_view systemLogLevelName(SystemLogLevel level);

}  // namespace ruzovired
