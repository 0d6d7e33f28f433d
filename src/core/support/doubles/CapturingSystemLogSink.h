#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "support/SystemLogSink.h"

namespace ruzovired {

// Test double: keeps every line it is given.
class CapturingSystemLogSink final : public SystemLogSink {
  public:
    struct Entry {
        SystemLogLevel level;
        std::string category;
        std::string message;
        bool operator==(const Entry&) const = default;
    };

    void write(SystemLogLevel level, std::string_view category, std::string_view message) override;

    std::vector<Entry> entries() const;
    // The messages alone, in the order they came.
    std::vector<std::string> messages() const;

  private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace ruzovired
