#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "support/FileDescriptor.h"

namespace ruzovired {

// The record of one running foreground PUT, kept from its task's creation to its completion and
// handed to the quit hand-off. The body travels as the descriptor opened when the task was created
// (shared with the task), so the hand-off can pass it on after the spool name is gone. A plain value.
struct InFlightTransfer {
    std::string itemKey;
    // The signed URL: a bearer capability, never logged.
    std::string destination;
    std::filesystem::path fileURL;
    std::string contentType;
    std::chrono::system_clock::time_point startedAt{};
    std::shared_ptr<const FileDescriptor> body;

    friend bool operator==(const InFlightTransfer&, const InFlightTransfer&) = default;
};

}  // namespace ruzovired
