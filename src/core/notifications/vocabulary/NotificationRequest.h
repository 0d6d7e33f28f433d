#pragma once

#include <optional>
#include <string>

#include "notifications/vocabulary/NotificationContent.h"

namespace ruzovired {

// One notice to place: a request with the identifier of a pending or shown one replaces it.
struct NotificationRequest {
    std::string identifier{};
    NotificationContent content;
    // Seconds from placing until it shows; none shows it at once.
    std::optional<double> fireAfterSeconds{};

    bool operator==(const NotificationRequest&) const = default;
};

}  // namespace ruzovired
