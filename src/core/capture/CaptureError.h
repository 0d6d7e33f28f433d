#pragma once

#include <stdexcept>
#include <string>

namespace ruzovired {

// The capture layer's error: a source or the encoder failed, or the engine was in the wrong state.
class CaptureError : public std::runtime_error {
  public:
    enum class Kind {
        sourceFailed,    // message: what failed
        alreadyRunning,  // start on a running engine
        notRunning,      // not running, or stopped while starting
    };

    static CaptureError sourceFailed(std::string message);
    static CaptureError alreadyRunning();
    static CaptureError notRunning();

    Kind kind() const { return kind_; }
    // The text of sourceFailed ("" for the other kinds).
    const std::string& message() const { return message_; }
    std::string description() const { return what(); }

    friend bool operator==(const CaptureError& a, const CaptureError& b) {
        return a.kind_ == b.kind_ && a.message_ == b.message_;
    }

  private:
    CaptureError(Kind kind, std::string message);

    Kind kind_;
    std::string message_;
};

}  // namespace ruzovired
