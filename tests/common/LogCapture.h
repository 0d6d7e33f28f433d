#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/SystemLog.h"
#include "support/doubles/CapturingSystemLogSink.h"

namespace ruzovired::testing {

// Captures the system log's lines for the life of the object, then puts the earlier sink back.
class LogCapture {
  public:
    LogCapture() : previous_(SystemLog::setSinkForTesting(sink_)) {}
    ~LogCapture() { SystemLog::setSinkForTesting(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> messages() const { return sink_->messages(); }
    std::vector<CapturingSystemLogSink::Entry> entries() const { return sink_->entries(); }
    // The messages of one category alone, in the order they came.
    std::vector<std::string> messagesIn(std::string_view category) const {
        std::vector<std::string> lines;
        for (const auto& entry : sink_->entries()) {
            if (entry.category == category) {
                lines.push_back(entry.message);
            }
        }
        return lines;
    }
    // The sink in place, for a test of the replacing itself.
    const std::shared_ptr<CapturingSystemLogSink>& sink() const { return sink_; }

    // Starts again from no lines, for a test that checks several rounds one by one.
    void clear() {
        sink_ = std::make_shared<CapturingSystemLogSink>();
        SystemLog::setSinkForTesting(sink_);
    }

    // Whether any line holds the text.
    bool contains(std::string_view text) const { return countContaining(text) > 0; }
    // How many lines are exactly the message.
    int count(std::string_view message) const {
        const auto lines = messages();
        return static_cast<int>(std::count(lines.begin(), lines.end(), message));
    }
    // How many lines hold the text.
    int countContaining(std::string_view text) const {
        return static_cast<int>(linesContaining(text).size());
    }
    // The lines that hold the text, in the order they came.
    std::vector<std::string> linesContaining(std::string_view text) const {
        std::vector<std::string> lines;
        for (auto& line : messages()) {
            if (line.find(text) != std::string::npos) {
                lines.push_back(std::move(line));
            }
        }
        return lines;
    }

  private:
    std::shared_ptr<CapturingSystemLogSink> sink_ = std::make_shared<CapturingSystemLogSink>();
    std::shared_ptr<SystemLogSink> previous_;
};

}  // namespace ruzovired::testing
