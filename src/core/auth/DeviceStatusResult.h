#pragma once

#include <optional>

#include "auth/DeviceDates.h"
#include "auth/RuzoviredIdentity.h"

namespace ruzovired {

// What a device-status refresh learnt.
struct DeviceStatusResult {
    DeviceDates dates;
    std::optional<RuzoviredIdentity> identity;

    friend bool operator==(const DeviceStatusResult&, const DeviceStatusResult&) = default;
};

}  // namespace ruzovired
