/*
 * Maps the reasons for ending writes to capture stop reasons, also in constant expressions.
 */
#pragma once

#include "capture/CaptureStopReason.h"

namespace ruzovired {

// Why writing a recording has to stop.
enum class WriteStopReason { diskFull, storageUnavailable, repeatedWriteFailures };

constexpr CaptureStopReason captureStopReason(WriteStopReason reason) {
    switch (reason) {
        case WriteStopReason::diskFull:
            return CaptureStopReason::diskFull;
        case WriteStopReason::storageUnavailable:
            return CaptureStopReason::storageUnavailable;
        // Leaves the switch for the final return, which also covers a value outside the
        // enumerators.
        case WriteStopReason::repeatedWriteFailures:
            break;
    }
    return CaptureStopReason::writeFailures;
}

}  // namespace ruzovired
