#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

namespace ruzovired {

// Why a downloaded feed or archive is not the one the update key signed: its signature is not an
// Ed25519 signature in base64, does not match, or the archive is not as long as the feed said.
// Nothing that fails here is read any further. what() is the description.
class UpdateVerificationError : public std::runtime_error {
  public:
    enum class Subject { feed, archive };
    struct MalformedSignature {
        Subject subject = Subject::feed;
        bool operator==(const MalformedSignature&) const = default;
    };
    struct BadSignature {
        Subject subject = Subject::feed;
        bool operator==(const BadSignature&) const = default;
    };
    struct LengthMismatch {
        std::uint64_t announced = 0;
        bool operator==(const LengthMismatch&) const = default;
    };
    using Case = std::variant<MalformedSignature, BadSignature, LengthMismatch>;

    explicit UpdateVerificationError(Case which);

    const Case& which() const { return which_; }

  private:
    Case which_;
};

}  // namespace ruzovired
