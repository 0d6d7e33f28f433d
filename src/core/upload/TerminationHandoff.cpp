/*
 * Cancels the foreground transfers at quit, picks out the young ones and hands them to a detached
 * thread while the caller waits on the sleeper. Two stop sources link the threads, their copies
 * sharing one state: one ends the wait early, the other tells the re-issuing that time is up.
 */
#include "upload/TerminationHandoff.h"

#include <algorithm>
#include <string>
#include <thread>

#include "support/SystemLog.h"

namespace ruzovired {

namespace {

std::vector<InFlightTransfer> youngTransfers(const std::vector<InFlightTransfer>& cancelled,
                                             std::chrono::system_clock::time_point now, double lifetime) {
    std::vector<InFlightTransfer> young;
    for (const auto& transfer : cancelled) {
        // With the default lifetime of 7200 s, an age of 7199 s is kept and one of exactly 7200 s
        // is dropped.
        const double age = std::chrono::duration<double>(now - transfer.startedAt).count();
        if (age < lifetime) {
            young.push_back(transfer);
        }
    }
    return young;
}

}  // namespace

HandoffReport TerminationHandoff::run() const {
    const SystemLog log("upload");
    const std::vector<InFlightTransfer> cancelled = cancelForeground();
    if (cancelled.empty()) {
        return {};
    }
    auto young = youngTransfers(cancelled, now(), signedUrlLifetime);
    // Counted now because the vector is moved into the thread below: five cancelled with three
    // young give 3 and 2.
    const int reissued = static_cast<int>(young.size());
    const int skipped = static_cast<int>(cancelled.size()) - reissued;
    if (skipped > 0) {
        log.notice("upload: " + std::to_string(skipped) +
                   " transfer(s) skipped at quit — the signed URL is older than " +
                   std::to_string(static_cast<long>(signedUrlLifetime)) + "s; the next launch re-presigns");
    }
    // The re-issue thread's stop says the budget ran out; the finish source ends the budget's wait
    // early when the re-issuing is done first.
    std::stop_source budgetOver;
    std::stop_source reissuingDone;
    // The init capture copies the member; using it directly would capture this, which may be gone
    // while the detached thread still runs.
    std::thread([transfers = std::move(young), reissue = reissue, budgetOver, reissuingDone]() mutable {
        for (const auto& transfer : transfers) {
            reissue(transfer, budgetOver.get_token());
        }
        reissuingDone.request_stop();
    }).detach();
    sleeper->sleep(std::max(budget, 0.0), reissuingDone.get_token());
    budgetOver.request_stop();
    log.notice("upload: quit hand-off re-issued " + std::to_string(reissued) + ", skipped " +
               std::to_string(skipped));
    return {reissued, skipped};
}

}  // namespace ruzovired
