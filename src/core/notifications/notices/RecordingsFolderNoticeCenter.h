#pragma once

#include <string>
#include <string_view>

#include "notifications/vocabulary/NotificationRequest.h"
#include "storage/RecordingsFolder.h"

namespace ruzovired {

// The notice that the chosen recordings folder cannot be used and new recordings go to the default
// one: one fixed identifier (a new notice replaces the old), silent, shown at once. Pure functions.
namespace RecordingsFolderNoticeCenter {

inline constexpr std::string_view identifier = "orvik.recordings-folder-fallback";

std::string body(std::string_view folderName, RecordingsFolder::Unavailable reason);
NotificationRequest request(std::string_view folderName, RecordingsFolder::Unavailable reason);

}  // namespace RecordingsFolderNoticeCenter

}  // namespace ruzovired
