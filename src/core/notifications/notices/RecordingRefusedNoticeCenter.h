#pragma once

#include <string>
#include <string_view>

#include "notifications/notices/UuidSource.h"
#include "notifications/vocabulary/NotificationRequest.h"

namespace ruzovired {

// The notices of a refused recording: one that piles up ("Orvik is not recording", default sound),
// and the silent answer to a press of the record button under one fixed identifier, so the latest
// press replaces the one before. The application places press notices one after another. Pure
// functions.
namespace RecordingRefusedNoticeCenter {

inline constexpr std::string_view pressIdentifier = "orvik.recording-refused.press";

// The sentence without one trailing " Check it here.".
std::string body(std::string_view sentence);
NotificationRequest request(std::string_view sentence, const UuidSource& uuids);
NotificationRequest pressRequest(std::string_view sentence, std::string_view title);

}  // namespace RecordingRefusedNoticeCenter

}  // namespace ruzovired
