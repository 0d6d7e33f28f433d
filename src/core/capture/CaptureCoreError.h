#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace ruzovired {

// A sound-server call that failed, a media-library call (FFmpeg's libswresample and kin) that
// returned an error code, or something a capture step needs that is absent. A value; its description
// is the exception's text, naming the call and the library's own text for its error.
class CaptureCoreError : public std::runtime_error {
  public:
    enum class Kind {
        soundServer,   // "<call> failed: <the sound server's text for the error> (<error>)"
        mediaLibrary,  // "<call> failed: <the media library's text for the error> (<error>)"
        missing,       // "missing: <text>"
    };

    // `error` is the sound server's error code (PA_ERR_*), as its client library reports it.
    static CaptureCoreError soundServer(std::string call, std::int32_t error);
    // `error` is the negative AVERROR code the media library returned.
    static CaptureCoreError mediaLibrary(std::string call, std::int32_t error);
    static CaptureCoreError missing(std::string text);

    Kind kind() const { return kind_; }
    // The call's name (soundServer, mediaLibrary) or the missing thing (missing).
    const std::string& text() const { return text_; }
    std::int32_t status() const { return status_; }
    std::string description() const { return what(); }

    friend bool operator==(const CaptureCoreError& a, const CaptureCoreError& b) {
        return a.kind_ == b.kind_ && a.text_ == b.text_ && a.status_ == b.status_;
    }

  private:
    CaptureCoreError(Kind kind, std::string text, std::int32_t status);

    Kind kind_;
    std::string text_;
    std::int32_t status_;
};

}  // namespace ruzovired
