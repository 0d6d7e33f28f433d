/*
 * Encodes and parses the line-based hand-over without touching a socket. The reader gathers bytes
 * up to a line feed, treats the first line as the version and later ones as URLs, and ends in
 * complete or refused, which it does not leave. An empty URL list still makes a valid message: the
 * version line and an empty line.
 */
#include "launch/InstanceProtocol.h"

namespace ruzovired::InstanceProtocol {

bool isSendable(std::string_view url) {
    // The length 3 is explicit because the NUL in the literal would otherwise end the set after
    // the line breaks.
    return !url.empty() && url.size() <= maxURLBytes &&
           url.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string encode(const std::vector<std::string>& urls) {
    std::string message(versionLine);
    message += '\n';
    for (const auto& url : urls) {
        message += url;
        message += '\n';
    }
    message += '\n';
    return message;
}

Reader::Status Reader::feed(std::string_view bytes) {
    for (const char byte : bytes) {
        if (status_ != Status::incomplete) {
            break;
        }
        if (byte != '\n') {
            pending_ += byte;
            // A line longer than any URL may be refuses the message before it is all read.
            if (pending_.size() > maxURLBytes) {
                status_ = Status::refused;
            }
            continue;
        }
        takeLine(pending_);
        pending_.clear();
    }
    return status_;
}

void Reader::takeLine(std::string_view line) {
    if (!versionSeen_) {
        versionSeen_ = true;
        status_ = line == versionLine ? Status::incomplete : Status::refused;
        return;
    }
    if (line.empty()) {
        status_ = Status::complete;
        return;
    }
    if (urls_.size() == maxURLs || !isSendable(line)) {
        status_ = Status::refused;
        return;
    }
    urls_.emplace_back(line);
}

}  // namespace ruzovired::InstanceProtocol
