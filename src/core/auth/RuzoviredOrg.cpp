#include "auth/RuzoviredOrg.h"

#include <nlohmann/json.hpp>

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
    return RuzoviredOrg{id->get<std::string>(), name->get<std::string>(), role->get<std::string>(),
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
