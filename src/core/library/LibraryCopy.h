#pragma once

#include <string_view>

namespace ruzovired {

// The recordings library's texts that other parts of the application show too.
namespace LibraryCopy {

// The title of the library's retry button, also the stuck-upload card's and notice's retry.
inline constexpr std::string_view retryUploadButton = "Retry upload";

}  // namespace LibraryCopy

}  // namespace ruzovired
