/*
 * Turns a log line into owned "NAME=value" strings and passes them to the journal as pointer and
 * length pairs. The strings are built apart from the sending, so they can be looked at without a
 * journal.
 */
#include "support/JournaldSystemLogSink.h"

#include <sys/uio.h>
#include <systemd/sd-journal.h>

#include <filesystem>

#include "support/BundleIdentifier.h"

namespace ruzovired {
namespace {

// Syslog numbering, where a smaller number is more severe: fault gives 2, debug gives 7.
int priorityOf(SystemLogLevel level) {
    switch (level) {
        case SystemLogLevel::debug:
            return 7;
        case SystemLogLevel::info:
            return 6;
        case SystemLogLevel::notice:
            return 5;
        case SystemLogLevel::warning:
            return 4;
        case SystemLogLevel::error:
            return 3;
        case SystemLogLevel::fault:
            return 2;
    }
    // Reached only by a value outside the enumerators, which is logged as info.
    return 6;
}

}  // namespace

std::vector<std::string> JournaldSystemLogSink::fields(SystemLogLevel level, std::string_view category,
                                                       std::string_view message) {
    return {
        "MESSAGE=" + std::string(message),
        "PRIORITY=" + std::to_string(priorityOf(level)),
        "SYSLOG_IDENTIFIER=" + std::string(kBundleIdentifier),
        "CATEGORY=" + std::string(category),
    };
}

bool JournaldSystemLogSink::isReachable() {
    // The overload taking an error code reports a failed lookup as false instead of throwing.
    std::error_code ignored;
    return std::filesystem::exists("/run/systemd/journal/socket", ignored);
}

void JournaldSystemLogSink::write(SystemLogLevel level, std::string_view category, std::string_view message) {
    auto entries = fields(level, category, message);
    std::vector<iovec> vector;
    vector.reserve(entries.size());
    for (auto& entry : entries) {
        // Points into the strings without copying them, so entries must stay alive and unchanged
        // until the send returns.
        vector.push_back(iovec{entry.data(), entry.size()});
    }
    // Logging never fails its caller: a journal that refuses the line loses it.
    sd_journal_sendv(vector.data(), static_cast<int>(vector.size()));
}

}  // namespace ruzovired
