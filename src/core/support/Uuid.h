#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ruzovired {

// A 128-bit identifier, written as 36 upper-case characters ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").
class Uuid {
  public:
    using Bytes = std::array<std::uint8_t, 16>;

    explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

    // A version 4 identifier from the system's cryptographic random source.
    static Uuid random();
    // The 8-4-4-4-12 hexadecimal form, either letter case; nothing for anything else.
    static std::optional<Uuid> parse(std::string_view text);

    std::string string() const;
    const Bytes& bytes() const { return bytes_; }

    auto operator<=>(const Uuid&) const = default;
    bool operator==(const Uuid&) const = default;

  private:
    Bytes bytes_;
};

}  // namespace ruzovired
