/*
 * Defines the phases of a recording's upload and ties each one to its text through RawValues. A
 * phase added to the enum needs its own row in the table as well.
 */
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "support/RawValue.h"

namespace ruzovired {

// The phase a recording's upload is in.
enum class UploadPhase {
    pending,
    uploading,
    uploaded,
    awaitingReupload,
    awaitingRepair,
    terminal,
    standDown
};

template <>
struct RawValues<UploadPhase> {
    // to_array takes the length from the rows, so no size has to be kept in step.
    static constexpr auto entries = std::to_array<std::pair<UploadPhase, std::string_view>>({
        {UploadPhase::pending, "pending"},
        {UploadPhase::uploading, "uploading"},
        {UploadPhase::uploaded, "uploaded"},
        {UploadPhase::awaitingReupload, "awaitingReupload"},
        {UploadPhase::awaitingRepair, "awaitingRepair"},
        {UploadPhase::terminal, "terminal"},
        {UploadPhase::standDown, "standDown"},
    });
};

}  // namespace ruzovired
