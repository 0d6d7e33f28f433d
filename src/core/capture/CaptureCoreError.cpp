#include "capture/CaptureCoreError.h"

extern "C" {
#include <libavutil/error.h>
}
#include <pulse/error.h>

#include <array>

#include <utility>

namespace ruzovired {
namespace {

// The client library knows a text for each of its error codes, and none for others.
std::string soundServerErrorText(std::int32_t error) {
    const char* text = error >= 0 ? pa_strerror(error) : nullptr;
    if (text == nullptr) {
        return "sound server error " + std::to_string(error);
    }
    return std::string(text) + " (" + std::to_string(error) + ")";
}

// The library writes a text for any code: its own for the codes it knows, a generic one for others.
std::string mediaLibraryErrorText(std::int32_t error) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    if (av_strerror(error, text.data(), text.size()) < 0 || text[0] == '\0') {
        return "media library error " + std::to_string(error);
    }
    return std::string(text.data()) + " (" + std::to_string(error) + ")";
}

std::string describe(CaptureCoreError::Kind kind, const std::string& text, std::int32_t status) {
    switch (kind) {
        case CaptureCoreError::Kind::soundServer:
            return text + " failed: " + soundServerErrorText(status);
        case CaptureCoreError::Kind::mediaLibrary:
            return text + " failed: " + mediaLibraryErrorText(status);
        case CaptureCoreError::Kind::missing:
            break;
    }
    return "missing: " + text;
}

}  // namespace

CaptureCoreError::CaptureCoreError(Kind kind, std::string text, std::int32_t status)
    : std::runtime_error(describe(kind, text, status)),
      kind_(kind),
      text_(std::move(text)),
      status_(status) {}

CaptureCoreError CaptureCoreError::soundServer(std::string call, std::int32_t error) {
    return {Kind::soundServer, std::move(call), error};
}

CaptureCoreError CaptureCoreError::mediaLibrary(std::string call, std::int32_t error) {
    return {Kind::mediaLibrary, std::move(call), error};
}

CaptureCoreError CaptureCoreError::missing(std::string text) {
    return {Kind::missing, std::move(text), 0};
}

}  // namespace ruzovired
