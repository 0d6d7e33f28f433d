#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace ruzovired {

// One deal of the workspace, offered when an unplanned recording is classified as a deal meeting.
// The texts are kept exactly as the server sent them (the id spells a UUID in either letter case;
// the name is never blank but keeps its spaces).
struct RuzoviredDeal {
    std::string id{};
    std::string name{};
    std::optional<std::string> accountName{};
    std::optional<std::chrono::system_clock::time_point> updatedAt{};

    bool operator==(const RuzoviredDeal&) const = default;
};

}  // namespace ruzovired
