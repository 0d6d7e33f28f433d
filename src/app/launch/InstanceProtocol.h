#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruzovired {

// What a later launch tells the running one over the instance socket: a version line, one URL per
// line, an empty line; the running one answers "ok" and a line feed. Bounded on both sides: at most
// 16 URLs of at most 8 KiB each. Plain functions and a value-type reader; no I/O.
namespace InstanceProtocol {

inline constexpr std::string_view versionLine = "orvik-instance 1";
inline constexpr std::string_view answer = "ok\n";
inline constexpr std::size_t maxURLs = 16;
inline constexpr std::size_t maxURLBytes = 8 * 1024;
// The longest message that can be valid, line feeds included.
inline constexpr std::size_t maxMessageBytes = versionLine.size() + 1 + maxURLs * (maxURLBytes + 1) + 1;

// Whether the text can travel as one URL line: not empty, within the size, no line break or NUL.
bool isSendable(std::string_view url);

// The message for the URLs; the caller passes only sendable ones, at most maxURLs.
std::string encode(const std::vector<std::string>& urls);

// Reads one message as its bytes arrive.
class Reader {
  public:
    enum class Status { incomplete, complete, refused };

    // Takes the next bytes; once complete or refused, later bytes are ignored.
    Status feed(std::string_view bytes);

    Status status() const { return status_; }
    // The URLs of a complete message, in order.
    const std::vector<std::string>& urls() const { return urls_; }

  private:
    void takeLine(std::string_view line);

    Status status_ = Status::incomplete;
    bool versionSeen_ = false;
    std::string pending_;
    std::vector<std::string> urls_;
};

}  // namespace InstanceProtocol

}  // namespace ruzovired
