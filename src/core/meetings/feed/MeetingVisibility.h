#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "support/LenientJson.h"
#include "support/RawValue.h"

namespace ruzovired {

// Who may see a meeting in the workspace: everyone in it, or only its owner. The texts match exactly,
// letter case included.
enum class MeetingVisibility { org, owner };

template <>
struct RawValues<MeetingVisibility> {
    static constexpr auto entries = std::to_array<std::pair<MeetingVisibility, std::string_view>>({
        {MeetingVisibility::org, "org"},
        {MeetingVisibility::owner, "owner"},
    });
};

// The "visibility" of a server row or a stored record: nothing when it is absent, not a text or
// another text.
inline std::optional<MeetingVisibility> visibilityLeniently(const strictjson::ObjectReader& in) {
    const auto text = lenientjson::string(in, "visibility");
    return text ? fromRawValue<MeetingVisibility>(*text) : std::nullopt;
}

}  // namespace ruzovired
