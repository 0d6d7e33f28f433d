#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "support/RawValue.h"

namespace ruzovired {

// Why an authorization is revoked; the application itself revokes only on discard.
enum class RevocationReason { objection, lateJoiner, discard };

template <>
struct RawValues<RevocationReason> {
    static constexpr auto entries = std::to_array<std::pair<RevocationReason, std::string_view>>({
        {RevocationReason::objection, "objection"},
        {RevocationReason::lateJoiner, "late_joiner"},
        {RevocationReason::discard, "discard"},
    });
};

}  // namespace ruzovired
