#include "auth/RuzoviredOrg.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ostream>

namespace ruzovired {

std::optional<RuzoviredOrg> RuzoviredOrg::decode(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    auto id = value.find("id");
    auto name = value.find("name");
    auto role = value.find("role");
    auto enabled = value.find("recordingEnabled");
    if (id == value.end() || name == value.end() || role == value.end() || enabled == value.end() ||
        !id->is_string() || !name->is_string() || !role->is_string() || !enabled->is_boolean()) {
        return std::nullopt;
    }
    auto text = id->get<std::string>();
    // The id travels in a request header: an empty one names no workspace, and a control character
    // would let the server's answer write another header.
    if (text.empty() ||
        std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; })) {
        return std::nullopt;
    }
    return RuzoviredOrg{std::move(text), name->get<std::string>(), role->get<std::string>(),
                        enabled->get<bool>()};
}

std::string RuzoviredOrg::description() const {
    return "RuzoviredOrg(id: \"" + id + "\", name: \"" + name + "\", role: \"" + role +
           "\", recordingEnabled: " + (recordingEnabled ? "true" : "false") + ")";
}

std::ostream& operator<<(std::ostream& out, const RuzoviredOrg& org) {
    return out << org.description();
}

}  // namespace ruzovired
