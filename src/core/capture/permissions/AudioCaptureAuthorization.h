#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "support/RawValue.h"

namespace ruzovired {

class SoundServerProbe;
class StartedTapLatch;

// Whether this application may record the call's audio.
enum class AudioCaptureAuthorization { authorized, denied, notDetermined, unknown };

// No per-application permission exists on the sound server: authorized once a call-audio capture
// has started in this process, else authorized when the server accepts a connection and denied
// when it does not.
AudioCaptureAuthorization currentAudioCaptureAuthorization(SoundServerProbe& server,
                                                           const StartedTapLatch& latch);

template <>
struct RawValues<AudioCaptureAuthorization> {
    static constexpr auto entries = std::to_array<std::pair<AudioCaptureAuthorization, std::string_view>>({
        {AudioCaptureAuthorization::authorized, "authorized"},
        {AudioCaptureAuthorization::denied, "denied"},
        {AudioCaptureAuthorization::notDetermined, "notDetermined"},
        {AudioCaptureAuthorization::unknown, "unknown"},
    });
};

}  // namespace ruzovired
