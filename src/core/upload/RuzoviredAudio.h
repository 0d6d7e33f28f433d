#pragma once

#include <cstdint>
#include <string_view>

namespace ruzovired {

// The fixed terms of the audio upload exchange with the workspace server. Constants only.
struct RuzoviredAudio {
    RuzoviredAudio() = delete;

    // "contractVersion" of the presign and finalize bodies.
    static constexpr std::int64_t contractVersion = 3;
    // Content-Type of the PUT.
    static constexpr std::string_view contentType = "audio/aac";
    // The largest staged channel that is sent (90 MiB).
    static constexpr std::int64_t maxBytes = 94'371'840;
    // The header that carries the recording's authorization id.
    static constexpr std::string_view authorizationHeader = "x-orvik-recording-authorization";
};

}  // namespace ruzovired
