#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "support/StrictJson.h"
#include "upload/ChannelUpload.h"
#include "upload/UploadPhase.h"

namespace ruzovired {

// The persisted progress of a recording's upload, kept in its metadata under "upload".
struct UploadState {
    UploadPhase phase = UploadPhase::pending;
    std::optional<ChannelUpload> me{};
    std::optional<ChannelUpload> them{};
    std::int64_t attempt = 0;
    std::optional<std::int64_t> healAttempts{};
    std::optional<std::string> lastError{};
    std::optional<std::chrono::system_clock::time_point> notBefore{};

    // JSON {"phase", "me"?, "them"?, "attempt", "healAttempts"?, "lastError"?, "notBefore"?};
    // absent values are left out.
    void encode(strictjson::ObjectWriter& out) const;
    static UploadState decode(const strictjson::ObjectReader& in);

    bool operator==(const UploadState&) const = default;
};

}  // namespace ruzovired
