#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "support/SystemLogSink.h"

namespace ruzovired {

// The system log of one category. Lines go to the journal when journald is reachable, else to
// standard error; carriage returns and line feeds in a message become spaces so one call is one line.
class SystemLog {
  public:
    explicit SystemLog(std::string category);

    void debug(std::string_view message) const;
    void info(std::string_view message) const;
    void notice(std::string_view message) const;
    void warning(std::string_view message) const;
    void error(std::string_view message) const;
    void fault(std::string_view message) const;

    const std::string& category() const { return category_; }

    // What a message shows in place of user data.
    static std::string privateText(std::string_view value);

    // Replaces the process-wide sink and returns the one it replaced; null restores the default.
    static std::shared_ptr<SystemLogSink> setSinkForTesting(std::shared_ptr<SystemLogSink> sink);

  private:
    void write(SystemLogLevel level, std::string_view message) const;

    std::string category_;
};

}  // namespace ruzovired
