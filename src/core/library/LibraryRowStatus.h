#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "support/RawValue.h"

namespace ruzovired {

// Where one recording kept on this computer stands, as the recordings list sums it up. Declared in
// its list order; the library's rules choose the case.
enum class LibraryRowStatus {
    analysed,
    pendingUpload,
    uploadGivenUp,
    sent,
    capturing,
    unmatched,
    observer,
    standDown,
    unreadable,
};

template <>
struct RawValues<LibraryRowStatus> {
    static constexpr auto entries = std::to_array<std::pair<LibraryRowStatus, std::string_view>>({
        {LibraryRowStatus::analysed, "analysed"},
        {LibraryRowStatus::pendingUpload, "pendingUpload"},
        {LibraryRowStatus::uploadGivenUp, "uploadGivenUp"},
        {LibraryRowStatus::sent, "sent"},
        {LibraryRowStatus::capturing, "capturing"},
        {LibraryRowStatus::unmatched, "unmatched"},
        {LibraryRowStatus::observer, "observer"},
        {LibraryRowStatus::standDown, "standDown"},
        {LibraryRowStatus::unreadable, "unreadable"},
    });
};

// The text of a recording that cannot be sent from this computer, whatever its status.
inline constexpr std::string_view unsendableLabel = "Can't be sent";

// The status chip's text.
constexpr std::string_view statusDetail(LibraryRowStatus status) {
    switch (status) {
        case LibraryRowStatus::analysed:
            return "analyzed";
        case LibraryRowStatus::pendingUpload:
            return "not yet sent to Orvik";
        case LibraryRowStatus::uploadGivenUp:
            return "couldn't send to Orvik";
        case LibraryRowStatus::sent:
            return "sent to Orvik";
        case LibraryRowStatus::capturing:
            return "recording now";
        case LibraryRowStatus::unmatched:
            return "not matched to a meeting";
        case LibraryRowStatus::observer:
            return "observer \u2014 not transcribed";
        case LibraryRowStatus::standDown:
            return "kept on this computer \u2014 not transcribed";
        case LibraryRowStatus::unreadable:
            return "metadata damaged \u2014 cannot play, can still delete";
    }
    return {};
}

// Every status but an unreadable recording's has audio to play.
constexpr bool isPlayable(LibraryRowStatus status) {
    return status != LibraryRowStatus::unreadable;
}

}  // namespace ruzovired
