/*
 * Maps each log level to a fixed lower-case name. The views point at string literals, so they stay
 * valid for the whole process.
 */
#include "support/SystemLogSink.h"

namespace ruzovired {

std::string_view systemLogLevelName(SystemLogLevel level) {
    switch (level) {
        case SystemLogLevel::debug:
            return "debug";
        case SystemLogLevel::info:
            return "info";
        case SystemLogLevel::notice:
            return "notice";
        case SystemLogLevel::warning:
            return "warning";
        case SystemLogLevel::error:
            return "error";
        case SystemLogLevel::fault:
            return "fault";
    }
    // Reached only by a value that matches no enumerator.
    return "unknown";
}

}  // namespace ruzovired
