/*
 * Holds the refusal's wording as compile-time constants, except for the body, which is put
 * together at run time because it may quote a build number.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ruzovired {

// The user texts of the client-too-old refusal.
struct ClientTooOldCopy {
    static constexpr std::string_view title = "Update Orvik to keep recording";
    static constexpr std::string_view updateTitle = "Update";
    static constexpr std::string_view blockedSentence =
        "This copy of Orvik is out of date \u2014 update it before starting a recording.";
    static constexpr std::string_view openingDownloadPage =
        "No update is available in the app yet \u2014 opening the download page.";
    static constexpr std::string_view checkingForUpdate = "Checking for an update\u2026";

    // With 1204 the text names "build 1204 or newer"; with nothing that clause is left out.
    static std::string body(std::optional<std::int64_t> minBuild);
};

}  // namespace ruzovired
