#pragma once

#include <stdexcept>
#include <string>

namespace ruzovired {

// A refused register or unregister; the message is the system's own description, unchanged.
class LoginItemError : public std::runtime_error {
  public:
    explicit LoginItemError(const std::string& systemText) : std::runtime_error(systemText) {}
};

}  // namespace ruzovired
