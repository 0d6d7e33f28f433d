#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ruzovired {

// The outcome of one audio PUT. Transports never throw: every outcome, good or bad, is one of these,
// and the uploader classifies it. A plain value, compared field by field.
struct AudioTransferResult {
    // The HTTP status; none for a transport error, an answer that is not HTTP, or a result the
    // waiters made up themselves (a duplicate key, a reconciled orphan).
    std::optional<int> status;
    // Body bytes that left this computer for the transfer.
    std::int64_t bytesSent = 0;
    // None when the transfer ended without a transport error; otherwise that error's text.
    std::optional<std::string> message;
    // True only for a foreground PUT that was cancelled to hand it to the upload agent at quit: the
    // transfer goes on there, so it is no failure of the upload.
    bool handedOff = false;

    friend bool operator==(const AudioTransferResult&, const AudioTransferResult&) = default;
};

}  // namespace ruzovired
