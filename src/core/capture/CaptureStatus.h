#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace ruzovired {

// A capture source's condition, as the recorder and the device watcher report it to health.
class CaptureStatus {
  public:
    enum class Kind {
        idle,
        running,
        retappingOutputDevice,
        reattachingMicrophone,
        microphoneUnavailable,
        systemChannelUnavailable,  // status: why building the call-audio channel failed
        failed,                    // message
    };

    static CaptureStatus idle() { return CaptureStatus(Kind::idle); }
    static CaptureStatus running() { return CaptureStatus(Kind::running); }
    static CaptureStatus retappingOutputDevice() { return CaptureStatus(Kind::retappingOutputDevice); }
    static CaptureStatus reattachingMicrophone() { return CaptureStatus(Kind::reattachingMicrophone); }
    static CaptureStatus microphoneUnavailable() { return CaptureStatus(Kind::microphoneUnavailable); }
    static CaptureStatus systemChannelUnavailable(std::int32_t status) {
        CaptureStatus value(Kind::systemChannelUnavailable);
        value.status_ = status;
        return value;
    }
    static CaptureStatus failed(std::string message) {
        CaptureStatus value(Kind::failed);
        value.message_ = std::move(message);
        return value;
    }

    Kind kind() const { return kind_; }
    // The status of systemChannelUnavailable (0 otherwise).
    std::int32_t status() const { return status_; }
    // The message of failed ("" otherwise).
    const std::string& message() const { return message_; }

    bool operator==(const CaptureStatus&) const = default;

  private:
    explicit CaptureStatus(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::int32_t status_ = 0;
    std::string message_;
};

}  // namespace ruzovired
