#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "support/RawValue.h"

namespace ruzovired {

// The retry ladder of the upload path.
namespace UploadLadder {

// The kind of an upload step's failure.
enum class Failure { transient, permanent, authRepair };

}  // namespace UploadLadder

template <>
struct RawValues<UploadLadder::Failure> {
    static constexpr auto entries = std::to_array<std::pair<UploadLadder::Failure, std::string_view>>({
        {UploadLadder::Failure::transient, "transient"},
        {UploadLadder::Failure::permanent, "permanent"},
        {UploadLadder::Failure::authRepair, "authRepair"},
    });
};

}  // namespace ruzovired
