#include "support/StandardErrorSystemLogSink.h"

#include <cerrno>

#include "support/PosixWrites.h"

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
    writeAll(fd_, text);  // logging never fails its caller
}

}  // namespace ruzovired
