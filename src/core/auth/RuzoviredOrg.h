#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace ruzovired {

// One workspace the signed-in user may pair with.
struct RuzoviredOrg {
    std::string id;
    std::string name;
    std::string role;
    bool recordingEnabled = false;

    // Nothing unless all four members are present with their types, and the id is neither empty nor
    // holds a control character.
    static std::optional<RuzoviredOrg> decode(const nlohmann::json& value);

    // All four fields: RuzoviredOrg(id: "…", name: "…", role: "…", recordingEnabled: true).
    std::string description() const;

    friend bool operator==(const RuzoviredOrg&, const RuzoviredOrg&) = default;
};

std::ostream& operator<<(std::ostream& out, const RuzoviredOrg& org);

}  // namespace ruzovired
