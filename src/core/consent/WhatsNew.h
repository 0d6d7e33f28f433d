#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ruzovired {

// The lines the update note shows for each application version.
struct WhatsNew {
    // No version has lines yet.
    static const std::map<std::string, std::vector<std::string>, std::less<>>& byVersion();

    // The empty list for a version without lines.
    static std::vector<std::string> lines(std::string_view version);
};

}  // namespace ruzovired
