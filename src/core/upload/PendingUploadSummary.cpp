/*
 * Sorts recordings into standings and folds them into the summary's counts. The standing function
 * first rules out recordings that are not candidates, then judges the rest by report, role and
 * upload phase. Both the counting and the list of retryable ids go through it, so for the same
 * items the failed count equals the number of ids. Nothing is stored between calls, and time
 * enters only as an argument.
 */
#include "upload/PendingUploadSummary.h"

#include <algorithm>

#include "storage/RecordingItem.h"
#include "support/Text.h"

namespace ruzovired {
namespace {

using PendingStanding = PendingUploadSummary::Standing;

// An election report this recent may still bring a role.
constexpr std::chrono::seconds kReportAnswerWait{480};

PendingStanding standingOfPhase(UploadPhase phase) {
    switch (phase) {
        case UploadPhase::pending:
        case UploadPhase::uploading:
        case UploadPhase::awaitingReupload:
        case UploadPhase::awaitingRepair:
            // A phase awaiting repair still counts as queued; isBlockedOnSignIn picks it out
            // separately.
            return PendingStanding::queued;
        case UploadPhase::terminal:
            return PendingStanding::failed;
        case UploadPhase::uploaded:
        case UploadPhase::standDown:
            break;
    }
    return PendingStanding::notPending;
}

PendingStanding baseStanding(const RecordingItem& item) {
    // Checked ahead of the upload phase, so a quietly parked recording without a role is judged
    // only by whether it can be retried.
    if (item.report && item.report->parkedQuietAt && !item.role) {
        return item.isRetryableParked() ? PendingStanding::failed : PendingStanding::notPending;
    }
    // An empty role equals neither value, so a recording still without one goes on to the phase
    // check.
    if (item.role == RecordingRole::observer || item.role == RecordingRole::standDown) {
        return PendingStanding::notPending;
    }
    // Having no upload yet means the sending is still to come, hence queued.
    return item.upload ? standingOfPhase(item.upload->phase) : PendingStanding::queued;
}

bool isBlockedOnSignIn(const RecordingItem& item) {
    return (item.sendBlocked && item.sendBlocked->reason == SendBlock::Reason::repairRequired) ||
           (item.upload && item.upload->phase == UploadPhase::awaitingRepair);
}

}  // namespace

PendingUploadSummary::Standing PendingUploadSummary::standing(const RecordingItem& item) {
    // An external meeting id made only of whitespace counts as missing.
    if (!item.isFinalized || trimWhitespace(item.meetingExternalId).empty() || item.discardedAt) {
        return PendingStanding::notPending;
    }
    const PendingStanding base = baseStanding(item);
    // Only a failed recording can turn unsendable; a refused re-mint on a queued one leaves it
    // queued.
    return base == PendingStanding::failed && item.remintRefusedAt ? PendingStanding::unsendable : base;
}

bool PendingUploadSummary::isScheduled(const RecordingItem& item, Instant now) {
    // The bound is exclusive: 899 s after finalization is still fresh, 900 s is not. A
    // finalization later than now gives a negative difference and counts as fresh too.
    if (item.finalizedAt && now - *item.finalizedAt < freshRecordingGrace) {
        return true;
    }
    if (item.upload && item.upload->phase == UploadPhase::uploading) {
        return true;
    }
    // A start time already reached does not count as a schedule.
    if (item.upload && item.upload->notBefore && *item.upload->notBefore > now) {
        return true;
    }
    // The wait below is for a role, so once one is present a recent report no longer counts.
    if (item.role) {
        return false;
    }
    return item.report && item.report->lastReportedAt &&
           now - *item.report->lastReportedAt < kReportAnswerWait;
}

PendingUploadSummary PendingUploadSummary::compute(const std::vector<RecordingItem>& items, Instant now) {
    PendingUploadSummary summary;
    for (const auto& item : items) {
        const PendingStanding where = standing(item);
        switch (where) {
            case PendingStanding::notPending:
                // Here continue skips the date step after the switch, while the break cases reach
                // it. That keeps the oldest date to failed and queued recordings.
                continue;
            case PendingStanding::unsendable:
                ++summary.unsendable;
                continue;
            case PendingStanding::failed:
                ++summary.failed;
                break;
            case PendingStanding::queued:
                ++summary.queued;
                // Blocked and unscheduled are independent subsets of queued; one recording may add
                // to both.
                summary.blockedOnSignIn += isBlockedOnSignIn(item) ? 1 : 0;
                summary.unscheduled += isScheduled(item, now) ? 0 : 1;
                break;
        }
        if (item.finalizedAt &&
            (!summary.oldestFinalizedAt || *item.finalizedAt < *summary.oldestFinalizedAt)) {
            summary.oldestFinalizedAt = item.finalizedAt;
        }
    }
    return summary;
}

std::vector<Uuid> PendingUploadSummary::retryableFailedIds(const std::vector<RecordingItem>& items) {
    // The pointers refer into the caller's vector, which stays unchanged during the call, so
    // sorting moves no recordings.
    std::vector<const RecordingItem*> failed;
    for (const auto& item : items) {
        if (standing(item) == PendingStanding::failed) {
            failed.push_back(&item);
        }
    }
    // A missing date counts as the most distant past.
    std::stable_sort(failed.begin(), failed.end(), [](const RecordingItem* a, const RecordingItem* b) {
        // With only a missing, the answer is true; with both missing it is false either way round,
        // so they tie and the stable sort keeps their list order.
        return b->finalizedAt && (!a->finalizedAt || *a->finalizedAt < *b->finalizedAt);
    });
    std::vector<Uuid> ids;
    ids.reserve(failed.size());
    for (const auto* item : failed) {
        ids.push_back(item->id);
    }
    return ids;
}

}  // namespace ruzovired
