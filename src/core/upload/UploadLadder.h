#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "support/RawValue.h"
#include "upload/UploadState.h"

namespace ruzovired {

// The retry ladder of the upload path: what kind a failed step is, and the upload state it leads
// to. Pure functions of their arguments (the caller passes the instant); they cannot fail.
namespace UploadLadder {

// The kind of an upload step's failure.
enum class Failure { transient, permanent, authRepair };

// The waits before the first, second and third scheduled re-upload, indexed by the attempts made
// before the failure.
inline constexpr std::array<double, 3> coolOff{3'600, 21'600, 86'400};
// The longest wait a server may ask for.
inline constexpr double maximumServerDelay = 86'400;

// A 4xx status other than 408 and 429 is permanent; everything else, no status included, transient.
// Never authRepair: only a caller that recognises a sign-in failure says so.
Failure classify(std::optional<int> status);

// The state after a failure at `at`: lastError becomes the reason; permanent gives terminal and
// authRepair awaitingRepair, both without notBefore; transient schedules a re-upload after the
// server's delay (when finite and above 0, at most a day) or the cool-off of the attempt, up to
// three times, then gives terminal. A negative attempt from a damaged record counts as 0. The
// channel records and healAttempts stay as they are.
UploadState apply(Failure failure, const UploadState& state, std::string reason,
                  std::chrono::system_clock::time_point at, std::optional<double> serverDelay = std::nullopt);

}  // namespace UploadLadder

template <>
struct RawValues<UploadLadder::Failure> {
    static constexpr auto entries = std::to_array<std::pair<UploadLadder::Failure, std::string_view>>({
        {UploadLadder::Failure::transient, "transient"},
        {UploadLadder::Failure::permanent, "permanent"},
        {UploadLadder::Failure::authRepair, "authRepair"},
    });
};

}  // namespace ruzovired
