#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "capture/DeviceEnumerating.h"

namespace ruzovired {

// Test double: a settable default output name, or a read that fails.
class FakeDeviceEnumerator final : public DeviceEnumerating {
  public:
    explicit FakeDeviceEnumerator(std::string uid) : uid_(std::move(uid)) {}

    // Throws CaptureCoreError::soundServer("read default output device", status) while failing.
    std::string defaultOutputDeviceUID() override;

    void setUID(std::string uid);
    // The status the following reads fail with; nothing: they succeed.
    void failWith(std::optional<std::int32_t> status);
    int reads() const;

  private:
    mutable std::mutex mutex_;
    std::string uid_;
    std::optional<std::int32_t> failure_;
    int reads_ = 0;
};

}  // namespace ruzovired
