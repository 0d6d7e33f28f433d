#pragma once

#include <unistd.h>

#include <string>
#include <string_view>

#include "support/SystemLogSink.h"

namespace ruzovired {

// Writes "<level> [<category>] <message>" lines to a file descriptor, standard error unless told
// otherwise; each line is one write so lines of different threads do not interleave.
class StandardErrorSystemLogSink final : public SystemLogSink {
  public:
    explicit StandardErrorSystemLogSink(int fd = STDERR_FILENO) : fd_(fd) {}

    void write(SystemLogLevel level, std::string_view category, std::string_view message) override;

    static std::string line(SystemLogLevel level, std::string_view category, std::string_view message);

  private:
    int fd_;
};

}  // namespace ruzovired
