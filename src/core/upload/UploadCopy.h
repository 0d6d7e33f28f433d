#pragma once

#include <string_view>

namespace ruzovired {

// The sentences the user reads about a recording's upload, one per phase that has one. Constants
// only; never instantiated.
struct UploadCopy {
    UploadCopy() = delete;

    static constexpr std::string_view uploading = "Sending to Orvik\u2026";
    static constexpr std::string_view awaitingReupload = "Orvik will try this call again later.";
    static constexpr std::string_view awaitingRepair = "Sign in again to send this call.";
    static constexpr std::string_view terminal = "Orvik couldn't transcribe this call.";
};

}  // namespace ruzovired
