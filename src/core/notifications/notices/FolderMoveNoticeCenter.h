#pragma once

#include <string_view>

#include "notifications/vocabulary/NotificationRequest.h"

namespace ruzovired {

// The notice that a quit waits for recordings still moving into their new folder: one fixed
// identifier (a second quit replaces it), silent, shown at once. Pure functions.
namespace FolderMoveNoticeCenter {

inline constexpr std::string_view identifier = "orvik.recordings-folder-move";

NotificationRequest request();

}  // namespace FolderMoveNoticeCenter

}  // namespace ruzovired
