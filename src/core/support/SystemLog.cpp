/*
 * Turns each level method's call into one write on a process-wide sink that the SystemLog objects
 * share. The sink is chosen on first use and sits in a mutex-guarded slot. A write copies the
 * shared pointer out under the lock, then calls the sink with the level, the category and the
 * message on one line.
 */
#include "support/SystemLog.h"

#include <algorithm>
#include <mutex>

#include "support/JournaldSystemLogSink.h"
#include "support/StandardErrorSystemLogSink.h"

namespace ruzovired {
namespace {

std::shared_ptr<SystemLogSink> defaultSink() {
    // Asked only when the slot is first used or a null sink is set, so a journal that becomes
    // reachable later is not picked up by itself.
    if (JournaldSystemLogSink::isReachable()) {
        return std::make_shared<JournaldSystemLogSink>();
    }
    return std::make_shared<StandardErrorSystemLogSink>();
}

struct SinkSlot {
    std::mutex mutex;
    std::shared_ptr<SystemLogSink> sink;
};

// Never destroyed, so threads still logging while the process exits find it intact.
SinkSlot& sinkSlot() {
    // Static initialization runs once even when several threads log for the first time together.
    static auto* slot = new SinkSlot{{}, defaultSink()};
    return *slot;
}

std::shared_ptr<SystemLogSink> currentSink() {
    auto& slot = sinkSlot();
    std::lock_guard lock(slot.mutex);
    // The returned copy keeps the sink alive through a write even if another thread swaps the slot
    // meanwhile.
    return slot.sink;
}

std::string onOneLine(std::string_view message) {
    std::string line(message);
    // Replaces one for one, so a "\r\n" pair becomes two spaces and the length stays the same.
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return line;
}

}  // namespace

SystemLog::SystemLog(std::string category) : category_(std::move(category)) {}

void SystemLog::debug(std::string_view message) const {
    write(SystemLogLevel::debug, message);
}
void SystemLog::info(std::string_view message) const {
    write(SystemLogLevel::info, message);
}
void SystemLog::notice(std::string_view message) const {
    write(SystemLogLevel::notice, message);
}
void SystemLog::warning(std::string_view message) const {
    write(SystemLogLevel::warning, message);
}
void SystemLog::error(std::string_view message) const {
    write(SystemLogLevel::error, message);
}
void SystemLog::fault(std::string_view message) const {
    write(SystemLogLevel::fault, message);
}

// The argument is ignored, so not even the value's length reaches the log.
std::string SystemLog::privateText(std::string_view) {
    return "<private>";
}

std::shared_ptr<SystemLogSink> SystemLog::setSinkForTesting(std::shared_ptr<SystemLogSink> sink) {
    if (!sink) {
        sink = defaultSink();
    }
    auto& slot = sinkSlot();
    std::lock_guard lock(slot.mutex);
    // After the swap the local holds the previous sink for the caller to put back. A write that
    // took its copy earlier may still reach that sink after this returns.
    std::swap(slot.sink, sink);
    return sink;
}

void SystemLog::write(SystemLogLevel level, std::string_view message) const {
    // The sink is called outside the lock so a slow sink never holds up other threads.
    currentSink()->write(level, category_, onOneLine(message));
}

}  // namespace ruzovired
