#pragma once

#include <map>
#include <optional>
#include <string>

namespace ruzovired {

// What one desktop notice shows and carries, as the core builds it for the application's adapter.
// Titles and bodies are raw text: the adapter escapes them where the server reads markup.
struct NotificationContent {
    std::string title{};
    std::string body{};
    // The server's default sound, or none.
    bool sound = false;
    bool timeSensitive = false;
    // Names the action buttons (see MeetingNotificationCategories); none for a notice without buttons.
    std::optional<std::string> category{};
    std::map<std::string, std::string> userInfo{};

    bool operator==(const NotificationContent&) const = default;
};

}  // namespace ruzovired
