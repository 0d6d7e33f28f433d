#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "support/RawValue.h"

namespace ruzovired {

// The one stated reason every recording ends for.
enum class CaptureStopReason {
    requested,           // the user stopped it
    discarded,           // the user stopped and discarded it
    signedOut,           // the computer was signed out
    meetingEnded,        // the meeting ended
    callEnded,           // the call ended
    diskFull,            // the disk is full
    writeFailures,       // writes kept failing
    storageUnavailable,  // the recordings folder is gone
    runaway,             // the recording ran too long
    killSwitch,          // the workspace turned recording off
};

template <>
struct RawValues<CaptureStopReason> {
    static constexpr auto entries = std::to_array<std::pair<CaptureStopReason, std::string_view>>({
        {CaptureStopReason::requested, "requested"},
        {CaptureStopReason::discarded, "discarded"},
        {CaptureStopReason::signedOut, "signedOut"},
        {CaptureStopReason::meetingEnded, "meetingEnded"},
        {CaptureStopReason::callEnded, "callEnded"},
        {CaptureStopReason::diskFull, "diskFull"},
        {CaptureStopReason::writeFailures, "writeFailures"},
        {CaptureStopReason::storageUnavailable, "storageUnavailable"},
        {CaptureStopReason::runaway, "runaway"},
        {CaptureStopReason::killSwitch, "killSwitch"},
    });
};

}  // namespace ruzovired
