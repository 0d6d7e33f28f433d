#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ruzovired {

struct PendingUploadSummary;

// The menu's lines about recordings that wait to be sent. Static members only, never instantiated;
// pure functions of their arguments.
struct PendingUploadCopy {
    using Instant = std::chrono::system_clock::time_point;

    PendingUploadCopy() = delete;

    static constexpr std::string_view blockedQualifier =
        "Blocked \u2014 session expired. Sign in again to resume uploads.";
    static constexpr std::string_view notSentYetQualifier =
        "Not sent yet \u2014 Orvik will try again when it reconnects.";
    static constexpr std::string_view retryingQualifier = "Queued \u2014 Orvik will keep retrying.";

    // "3 recordings waiting to upload", with " · oldest 2h" when the oldest is a minute old or more.
    static std::string line(std::int64_t count, std::optional<Instant> oldestFinalizedAt, Instant now);
    // Why the uploads wait: failed ones first, then a needed sign-in, then nothing scheduled.
    static std::string qualifier(const PendingUploadSummary& summary, bool sessionExpired);
    // "Orvik couldn't send 2 of these."
    static std::string failedMenuLine(std::int64_t count);
    // failedMenuLine with where to retry them.
    static std::string failedQualifier(std::int64_t count);
    static std::string unsendableLine(std::string_view title);
};

}  // namespace ruzovired
