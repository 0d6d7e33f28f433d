#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace ruzovired {

// An ADTS channel stream that cannot be parsed; the message says where and why.
class ADTSStreamError : public std::runtime_error {
  public:
    static ADTSStreamError malformed(std::string message) { return ADTSStreamError(std::move(message)); }

    const std::string& message() const { return message_; }

    friend bool operator==(const ADTSStreamError& a, const ADTSStreamError& b) {
        return a.message_ == b.message_;
    }

  private:
    explicit ADTSStreamError(std::string message)
        : std::runtime_error(message), message_(std::move(message)) {}

    std::string message_;
};

}  // namespace ruzovired
