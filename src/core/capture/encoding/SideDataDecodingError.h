#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace ruzovired {

// Stored capture side data (envelopes, fill, pause points, trimming maps) that does not decode: a
// missing key, a value of the wrong type, or a value that is damaged.
class SideDataDecodingError : public std::runtime_error {
  public:
    SideDataDecodingError(std::string key, std::string description)
        : std::runtime_error(description), key_(std::move(key)), description_(std::move(description)) {}

    // The key whose value failed.
    const std::string& key() const { return key_; }
    const std::string& description() const { return description_; }

  private:
    std::string key_;
    std::string description_;
};

}  // namespace ruzovired
