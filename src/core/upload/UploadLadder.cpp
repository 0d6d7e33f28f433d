/*
 * Sorts a failed upload step by its HTTP status and computes the upload state that follows. The
 * new state starts as a copy of the old one, so whatever a branch doesn't set is carried over.
 */
#include "upload/UploadLadder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace ruzovired::UploadLadder {
namespace {

// The attempts must lie within coolOff, here 0 to 2; apply() checks this before calling.
double delayBeforeRetry(std::int64_t attemptsBefore, std::optional<double> serverDelay) {
    if (serverDelay && std::isfinite(*serverDelay) && *serverDelay > 0) {
        return std::min(*serverDelay, maximumServerDelay);
    }
    return coolOff[static_cast<std::size_t>(attemptsBefore)];
}

}  // namespace

Failure classify(std::optional<int> status) {
    if (status && *status >= 400 && *status <= 499 && *status != 408 && *status != 429) {
        return Failure::permanent;
    }
    return Failure::transient;
}

UploadState apply(Failure failure, const UploadState& state, std::string reason,
                  std::chrono::system_clock::time_point at, std::optional<double> serverDelay) {
    UploadState next = state;
    next.lastError = std::move(reason);
    // Cleared before the switch so that the terminal and repair branches can't keep an old date.
    next.notBefore = std::nullopt;
    switch (failure) {
        case Failure::permanent:
            next.phase = UploadPhase::terminal;
            return next;
        case Failure::authRepair:
            next.phase = UploadPhase::awaitingRepair;
            return next;
        case Failure::transient:
            break;
    }
    const std::int64_t attempts = std::max<std::int64_t>(state.attempt, 0);
    if (attempts >= static_cast<std::int64_t>(coolOff.size())) {
        next.phase = UploadPhase::terminal;
        return next;
    }
    // With attempt 0 and no server delay, a failure at 12:00 gives 13:00 and attempt 1; with
    // attempt 3 the check above has already ended in terminal.
    const std::chrono::duration<double> delay(delayBeforeRetry(attempts, serverDelay));
    next.attempt = attempts + 1;
    next.phase = UploadPhase::awaitingReupload;
    next.notBefore = at + std::chrono::round<std::chrono::system_clock::duration>(delay);
    return next;
}

}  // namespace ruzovired::UploadLadder
