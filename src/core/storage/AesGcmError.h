#pragma once

#include <stdexcept>

namespace ruzovired {

// A sealed box that could not be opened. Launch recovery tells the two kinds apart: a torn last
// frame fails authentication, anything shorter than a box is malformed.
class AesGcmError : public std::runtime_error {
  public:
    enum class Kind {
        malformed,              // fewer bytes than a nonce and a tag
        authenticationFailure,  // the tag does not match: another key, recording, role, or damage
    };

    explicit AesGcmError(Kind kind)
        : std::runtime_error(kind == Kind::malformed ? "AES-GCM box is malformed"
                                                     : "AES-GCM authentication failure"),
          kind_(kind) {}

    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

}  // namespace ruzovired
