#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "support/StrictJson.h"
#include "support/Uuid.h"

namespace ruzovired {

// The upload of one channel of a recording. A plain value.
struct ChannelUpload {
    Uuid uploadId;
    std::optional<std::string> objectKey{};
    std::int64_t bytesUploaded = 0;
    std::optional<std::int64_t> expectedBytes{};
    bool isFinalized = false;
    std::optional<bool> skippedSilent{};

    // A channel that has not started: a fresh upload id, nothing sent, not finalized.
    static ChannelUpload fresh();

    // Nothing more to send: finalized by the server, or skipped because it held only silence.
    bool isSettled() const { return isFinalized || skippedSilent.value_or(false); }

    // JSON {"uploadId", "objectKey"?, "bytesUploaded", "expectedBytes"?, "isFinalized",
    // "skippedSilent"?}; absent values are left out.
    void encode(strictjson::ObjectWriter& out) const;
    static ChannelUpload decode(const strictjson::ObjectReader& in);

    bool operator==(const ChannelUpload&) const = default;
};

}  // namespace ruzovired
