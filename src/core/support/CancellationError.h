#pragma once

#include <stdexcept>

namespace ruzovired {

// Thrown when work ends because its caller asked it to stop.
class CancellationError : public std::runtime_error {
  public:
    CancellationError() : std::runtime_error("cancelled") {}
};

}  // namespace ruzovired
