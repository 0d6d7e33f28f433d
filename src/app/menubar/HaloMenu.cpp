#include "menubar/HaloMenu.h"

#include "support/Text.h"

namespace ruzovired {

namespace {

std::string haloMenuTrimmed(const std::optional<std::string>& text) {
    return text ? trimWhitespace(*text) : std::string();
}

}  // namespace

std::string HaloMenu::headerName(const std::optional<RuzoviredIdentity>& identity,
                                 const std::optional<std::string>& workspaceName) {
    for (const auto& candidate : {identity ? identity->displayName : std::nullopt, workspaceName,
                                  identity ? identity->email : std::nullopt}) {
        auto trimmed = haloMenuTrimmed(candidate);
        if (!trimmed.empty()) {
            return trimmed;
        }
    }
    return "Orvik";
}

std::string HaloMenu::initials(const std::optional<RuzoviredIdentity>& identity,
                               const std::optional<std::string>& workspaceName) {
    const std::string name = haloMenuTrimmed(identity ? identity->displayName : std::nullopt);
    if (name.empty()) {
        return uppercased(firstGraphemes(headerName(identity, workspaceName), 1));
    }
    std::string letters;
    int words = 0;
    std::size_t at = 0;
    while (at < name.size() && words < 2) {
        const auto start = name.find_first_not_of(" \t", at);
        if (start == std::string::npos) {
            break;
        }
        const auto end = name.find_first_of(" \t", start);
        const auto word = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        letters += firstGraphemes(word, 1);
        ++words;
        at = end == std::string::npos ? name.size() : end;
    }
    return uppercased(letters);
}

}  // namespace ruzovired
