#pragma once

#include <stdexcept>

namespace ruzovired {

// Why a device-status refresh wrote nothing, beyond the API client's own errors.
class DeviceStatusError : public std::runtime_error {
  public:
    enum class Kind {
        malformedResponse,   // the answer is not the expected object
        signedOutMeanwhile,  // the stored device changed (or went) while the request was in flight
    };

    static DeviceStatusError malformedResponse() { return DeviceStatusError(Kind::malformedResponse); }
    static DeviceStatusError signedOutMeanwhile() { return DeviceStatusError(Kind::signedOutMeanwhile); }

    Kind kind() const { return kind_; }

    friend bool operator==(const DeviceStatusError& a, const DeviceStatusError& b) {
        return a.kind_ == b.kind_;
    }

  private:
    explicit DeviceStatusError(Kind kind)
        : std::runtime_error(kind == Kind::malformedResponse ? "malformedResponse" : "signedOutMeanwhile"),
          kind_(kind) {}

    Kind kind_;
};

}  // namespace ruzovired
