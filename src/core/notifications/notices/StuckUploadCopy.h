#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ruzovired {

// The texts about recordings that could not be sent, shared by the stuck-upload notice and card.
namespace StuckUploadCopy {

inline constexpr std::string_view retryTitle = "Retry upload";

// "Orvik couldn't send 1 recording" (also below 1), "... 3 recordings".
std::string headline(std::int64_t failedCount);

}  // namespace StuckUploadCopy

}  // namespace ruzovired
