#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace ruzovired {

// SHA-256, fed in pieces.
class Sha256 {
  public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;

    void update(std::span<const std::uint8_t> bytes);
    void update(std::string_view bytes);
    // The digest of everything fed; the object starts over afterwards.
    Digest finish();

  private:
    struct Context;
    std::unique_ptr<Context> context_;
};

Sha256::Digest sha256(std::span<const std::uint8_t> bytes);
Sha256::Digest sha256(std::string_view bytes);

}  // namespace ruzovired
