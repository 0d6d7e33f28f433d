#include "support/StandardErrorSystemLogSink.h"

#include <cerrno>

namespace ruzovired {

std::string StandardErrorSystemLogSink::line(SystemLogLevel level, std::string_view category,
                                             std::string_view message) {
    std::string text(systemLogLevelName(level));
    text += " [";
    text += category;
    text += "] ";
    text += message;
    text += '\n';
    return text;
}

void StandardErrorSystemLogSink::write(SystemLogLevel level, std::string_view category,
                                       std::string_view message) {
    auto text = line(level, category, message);
    std::string_view rest = text;
    while (!rest.empty()) {
        ssize_t written = ::write(fd_, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;  // logging never fails its caller
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace ruzovired
