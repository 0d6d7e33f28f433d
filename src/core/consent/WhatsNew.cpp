/*
 * Looks up a version's lines in a table built on first use; std::less<> lets find take the
 * string_view without making a std::string.
 */
#include "consent/WhatsNew.h"

namespace ruzovired {

const std::map<std::string, std::vector<std::string>, std::less<>>& WhatsNew::byVersion() {
    static const std::map<std::string, std::vector<std::string>, std::less<>> table;
    return table;
}

std::vector<std::string> WhatsNew::lines(std::string_view version) {
    const auto& table = byVersion();
    auto found = table.find(version);
    return found == table.end() ? std::vector<std::string>{} : found->second;
}

}  // namespace ruzovired
