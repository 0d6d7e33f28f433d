#pragma once

#include <array>
#include <chrono>
#include <string_view>
#include <utility>

#include "support/RawValue.h"
#include "support/StrictJson.h"

namespace ruzovired {

// Why, and since when, a recording may not be sent.
struct SendBlock {
    enum class Reason {
        repairRequired,     // the pairing with the server needs a new sign-in
        recordingDisabled,  // the server answered that recording is disabled
        noAuthorization,    // no meeting id or no usable recording authorization
    };

    std::chrono::system_clock::time_point at{};
    Reason reason{};

    // JSON {"at", "reason"}, both required.
    void encode(strictjson::ObjectWriter& out) const;
    static SendBlock decode(const strictjson::ObjectReader& in);

    bool operator==(const SendBlock&) const = default;
};

template <>
struct RawValues<SendBlock::Reason> {
    static constexpr auto entries = std::to_array<std::pair<SendBlock::Reason, std::string_view>>({
        {SendBlock::Reason::repairRequired, "repairRequired"},
        {SendBlock::Reason::recordingDisabled, "recordingDisabled"},
        {SendBlock::Reason::noAuthorization, "noAuthorization"},
    });
};

}  // namespace ruzovired
