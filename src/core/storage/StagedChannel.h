#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "capture/encoding/OffsetMap.h"

namespace ruzovired {

// A plain copy of one channel published in the upload spool.
struct StagedChannel {
    std::filesystem::path url;
    // Bytes written to the copy.
    std::int64_t byteCount = 0;
    // The trim as actually applied on whole frames; absent when no map was given or when the audio
    // could not be trimmed and went out whole.
    std::optional<OffsetMap> appliedMap{};

    bool operator==(const StagedChannel&) const = default;
};

}  // namespace ruzovired
