/*
 * Orders the end of the process: `settle` starts the model's steps and folds their waits into one
 * function, and `handOff` passes on uploads still in flight. The two static functions supply the
 * production transports; the other steps come from the caller.
 */
#include "launch/QuitSequence.h"

#include <string>

#include "support/SystemLog.h"
#include "support/SystemSleeper.h"
#include "upload/AudioTransferRouting.h"

namespace ruzovired {

QuitSequence::Wait QuitSequence::settle() const {
    Wait moved = finishFolderMove ? finishFolderMove() : Wait{};
    if (settlePendingAutoStop) {
        settlePendingAutoStop();
    }
    Wait sealed = stopRecording ? stopRecording() : Wait{};
    // Without a move the stop's own wait is returned, which may itself be empty; callers must test
    // it before the call.
    if (!moved)
        return sealed;
    return [moved = std::move(moved), sealed = std::move(sealed)] {
        moved();
        // Calling an empty std::function throws, and a move can be under way with no recording to
        // seal.
        if (sealed)
            sealed();
    };
}

std::optional<HandoffReport> QuitSequence::handOff() const {
    if (!hasForegroundTransfers || !hasForegroundTransfers()) {
        return std::nullopt;
    }
    const HandoffReport report = handoff.run();
    SystemLog("upload").notice("upload: quit hand-off — " + std::to_string(report.reissued) +
                               " re-issued on the background session, " + std::to_string(report.skipped) +
                               " left for the next launch");
    return report;
}

TerminationHandoff QuitSequence::productionHandoff() {
    TerminationHandoff handoff;
    handoff.cancelForeground = [] { return audio_transfer_routing::foreground()->cancelAll(); };
    handoff.reissue = [](const InFlightTransfer& transfer, std::stop_token stop) {
        audio_transfer_routing::background()->reissue(transfer, std::move(stop));
    };
    handoff.signedUrlLifetime = 7'200;
    handoff.budget = 2;
    handoff.sleeper = std::make_shared<SystemSleeper>();
    return handoff;
}

bool QuitSequence::productionHasForegroundTransfers() {
    return audio_transfer_routing::foreground()->hasInFlightTransfers();
}

}  // namespace ruzovired
