#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "library/LibraryCopy.h"

namespace ruzovired {

// The texts about recordings that could not be sent, shared by the stuck-upload notice and card.
namespace StuckUploadCopy {

// The library's own retry title.
inline constexpr std::string_view retryTitle = LibraryCopy::retryUploadButton;

// "Orvik couldn't send 1 recording" (also below 1), "... 3 recordings".
std::string headline(std::int64_t failedCount);

}  // namespace StuckUploadCopy

}  // namespace ruzovired
