#pragma once

#include <functional>
#include <optional>

#include "upload/HandoffReport.h"
#include "upload/TerminationHandoff.h"

namespace ruzovired {

// What a quit does before the process ends, so that it cuts no recording, leaves no recording half
// moved and drops no upload: it notes a move of recordings between folders still under way (the user
// is told and the move is waited for), settles a pending auto-stop, stops a recording that still runs
// (reason "requested", so its envelopes, fill and pause points are written and an ad-hoc meeting's
// close is owed), then hands the foreground uploads to the upload agent within the hand-off's
// budget. A value of injected steps; the central model supplies the first three.
struct QuitSequence {
    // Blocks the calling thread until a stopped recording is sealed.
    using Wait = std::function<void()>;

    // When recordings are moving between folders, shows that the move is finishing and answers how
    // to wait for its end; empty when none moves.
    std::function<Wait()> finishFolderMove;
    // Settles a pending auto-stop at once; nothing when none is pending.
    std::function<void()> settlePendingAutoStop;
    // Stops the running recording with reason "requested"; nothing when none runs. The stop itself
    // finishes on a worker: the answer is how the hand-off's thread waits for the seal, empty when
    // there is nothing to wait for.
    std::function<Wait()> stopRecording;
    // Whether any foreground PUT is in flight.
    std::function<bool()> hasForegroundTransfers;
    TerminationHandoff handoff;

    // The model's steps, in order, on the main thread. Missing steps are skipped. Answers the wait
    // for the move and then the stop, to be called off the main thread before `handOff`.
    Wait settle() const;
    // The hand-off with its log line when foreground PUTs are in flight, else nothing. Blocks for at
    // most the budget; callable from any thread.
    std::optional<HandoffReport> handOff() const;

    // The hand-off over the process's own transports: foreground PUTs cancelled, young ones
    // re-issued on the upload agent, 7,200 s of signed-URL life, a budget of 2 s.
    static TerminationHandoff productionHandoff();
    // Whether the process's foreground transport has PUTs in flight.
    static bool productionHasForegroundTransfers();
};

}  // namespace ruzovired
