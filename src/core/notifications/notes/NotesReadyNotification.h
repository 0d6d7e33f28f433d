#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/Url.h"

namespace ruzovired {

// The notice that a meeting's notes are ready; a plain value. One per meeting: its identifier is
// "orvik.notesReady." + the meeting id, so a second one replaces the first.
struct NotesReadyNotification {
    static constexpr std::string_view identifierPrefix = "orvik.notesReady.";

    std::string meetingId{};
    std::string title{};
    std::string body{};
    // The web path of the notes as the server gave it.
    std::string url{};

    std::string identifier() const { return identifierFor(meetingId); }
    static std::string identifierFor(std::string_view meetingId) {
        return std::string(identifierPrefix) + std::string(meetingId);
    }
    static bool isNotesReadyIdentifier(std::string_view identifier) {
        return identifier.starts_with(identifierPrefix);
    }

    // The path resolved against the base: nothing unless the path begins with one "/" and the result
    // keeps the base's scheme, host and port.
    static std::optional<Url> webURL(std::string_view path, const Url& baseURL);

    bool operator==(const NotesReadyNotification&) const = default;
};

}  // namespace ruzovired
