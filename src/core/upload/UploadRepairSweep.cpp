/*
 * Goes through the stored recordings whose upload isn't settled and sees to it that their meeting
 * has an authorization minted by this device. An item parked on repair returns to pending when
 * that holds, becomes terminal when the authorization is gone or its renewal is finally refused,
 * and otherwise stays parked. Items in other phases keep their state; for them a renewal is only
 * counted. One Pass carries the counts and the mint results from item to item, so items of the
 * same meeting share a single mint call.
 */
#include "upload/UploadRepairSweep.h"

#include <exception>
#include <map>
#include <utility>

#include "auth/APIError.h"
#include "consent/AuthorizationClient.h"
#include "consent/AuthorizationError.h"
#include "storage/RecordingStore.h"
#include "support/Text.h"
#include "upload/UploadState.h"

namespace ruzovired {
namespace {

// Whether a refusal of the re-mint may pass at a later start: the server was busy, or the request
// itself was at fault rather than the meeting's consent.
bool remintRefusalPasses(const ConsentRejection& rejection) {
    switch (rejection.kind()) {
        case ConsentRejection::Kind::rateLimited:
        case ConsentRejection::Kind::invalidJSON:
        case ConsentRejection::Kind::invalidParams:
            return true;
        // An unexpected answer blames the request only with status 400.
        case ConsentRejection::Kind::unexpected:
            return rejection.status() == 400;
        // The remaining kinds count as final and let a parked upload be given up.
        default:
            return false;
    }
}

// A finalized recording without any upload state counts too, so its authorization can be renewed
// before a first push. Uploaded, terminal and stood-down uploads are left out.
bool isRepairCandidate(const RecordingItem& item) {
    if (!item.isFinalized) {
        return false;
    }
    if (!item.upload) {
        return true;
    }
    switch (item.upload->phase) {
        case UploadPhase::pending:
        case UploadPhase::uploading:
        case UploadPhase::awaitingReupload:
        case UploadPhase::awaitingRepair:
            return true;
        default:
            return false;
    }
}

bool isParkedOnRepair(const RecordingItem& item) {
    return item.upload && item.upload->phase == UploadPhase::awaitingRepair;
}

}  // namespace

// Lives for a single run, so a meeting whose mint failed is asked about again in the next one.
struct UploadRepairSweep::Pass {
    Outcome outcome;
    // Per meeting external id: whether this pass's re-mint succeeded.
    std::map<std::string, bool> reminted;
};

UploadRepairSweep::UploadRepairSweep(std::shared_ptr<RecordingStore> store, AuthorizationStore authorizations,
                                     Mint mint, std::optional<std::string> currentDeviceId)
    : store_(std::move(store)),
      authorizations_(std::move(authorizations)),
      mint_(std::move(mint)),
      currentDeviceId_(std::move(currentDeviceId)) {}

UploadRepairSweep::Mint UploadRepairSweep::reasserting(std::shared_ptr<const AuthorizationClient> client) {
    return [client = std::move(client)](const std::string& meetingExternalId,
                                        const RecordingAuthorization& current) {
        if (!client) {
            throw APIError::repairRequired();
        }
        return client->reassert(meetingExternalId, current.authorizationId, current.disclosureTextVersion);
    };
}

UploadRepairSweep::Outcome UploadRepairSweep::run() const {
    std::vector<RecordingItem> items;
    try {
        items = store_->list().items;
    } catch (const std::exception&) {
        return {};
    }
    Pass pass;
    for (const auto& item : items) {
        if (isRepairCandidate(item)) {
            visit(item, pass);
        }
    }
    const auto& counts = pass.outcome;
    // A pass that counted nothing logs nothing.
    if (counts != Outcome{}) {
        log_.notice("repair sweep: re-armed " + std::to_string(counts.rearmed) + ", refreshed " +
                    std::to_string(counts.refreshed) + ", refused " + std::to_string(counts.refused) +
                    ", stranded " + std::to_string(counts.stranded) + ", left " +
                    std::to_string(counts.left));
    }
    return counts;
}

void UploadRepairSweep::visit(const RecordingItem& item, Pass& pass) const {
    const auto meetingExternalId = trimWhitespace(item.meetingExternalId);
    // An id of blanks only is empty after trimming. Without a meeting there is nothing to look up,
    // and only a parked item is counted as left.
    if (meetingExternalId.empty()) {
        pass.outcome.left += isParkedOnRepair(item) ? 1 : 0;
        return;
    }
    const auto authorization = authorizations_.usableAuthorization(meetingExternalId);
    if (!authorization) {
        visitWithoutAuthorization(item, meetingExternalId, pass);
        return;
    }
    // When this device's id is unknown, the authorization is treated as minted elsewhere and
    // renewed. When it is our own, no mint is needed and a parked item is re-armed directly.
    if (currentDeviceId_ && authorization->mintedByDeviceId == currentDeviceId_) {
        if (isParkedOnRepair(item)) {
            rearm(item);
            ++pass.outcome.rearmed;
        }
        return;
    }
    visitMintedElsewhere(item, meetingExternalId, *authorization, pass);
}

void UploadRepairSweep::visitWithoutAuthorization(const RecordingItem& item,
                                                  const std::string& meetingExternalId, Pass& pass) const {
    // Only parked uploads may be given up here; the other candidates keep their phase even without
    // an authorization.
    if (!isParkedOnRepair(item)) {
        return;
    }
    // A ledger that could not be read says nothing about the meeting: giving up on that would make
    // every parked upload terminal after one bad read.
    if (authorizations_.servingRefusal(meetingExternalId) ==
        AuthorizationStore::ServingRefusal::ledgerUnreadable) {
        ++pass.outcome.left;
        return;
    }
    giveUp(item, "re-arm impossible: no usable authorization");
    log_.notice("repair sweep: " + item.id.string() + " has no usable authorization — terminal");
    ++pass.outcome.stranded;
}

void UploadRepairSweep::visitMintedElsewhere(const RecordingItem& item, const std::string& meetingExternalId,
                                             const RecordingAuthorization& authorization, Pass& pass) const {
    // Two parked recordings of one meeting cause one mint call: the first asks, the second finds
    // true in the map, and rearmed ends at 2.
    if (const auto remembered = pass.reminted.find(meetingExternalId); remembered != pass.reminted.end()) {
        applyRemembered(item, remembered->second, pass);
        return;
    }
    const bool minted = remint(item, meetingExternalId, authorization, pass);
    pass.reminted.emplace(meetingExternalId, minted);
}

// Applies the re-mint's result to the candidate that asked for it; false unless it succeeded.
bool UploadRepairSweep::remint(const RecordingItem& item, const std::string& meetingExternalId,
                               const RecordingAuthorization& authorization, Pass& pass) const {
    try {
        mint_(meetingExternalId, authorization);
    } catch (const AuthorizationError& error) {
        const auto& rejection = error.rejection();
        // The missing-rejection test must come before the dereference. An error that is no
        // rejection, or one that may pass later, leaves the upload parked.
        if (error.kind() != AuthorizationError::Kind::rejected || !rejection ||
            remintRefusalPasses(*rejection)) {
            applyRemembered(item, false, pass);
        } else if (isParkedOnRepair(item)) {
            // A final refusal ends only the item that asked. Later parked items of the same
            // meeting find false in the map and are counted as left.
            giveUp(item, "re-mint refused: " + rejection->code());
            ++pass.outcome.refused;
        }
        return false;
    } catch (const std::exception&) {
        applyRemembered(item, false, pass);
        return false;
    }
    applyRemembered(item, true, pass);
    return true;
}

// A successful mint re-arms a parked item and counts any other as refreshed without writing to it;
// a failed one changes no state.
void UploadRepairSweep::applyRemembered(const RecordingItem& item, bool minted, Pass& pass) const {
    if (!minted) {
        pass.outcome.left += isParkedOnRepair(item) ? 1 : 0;
    } else if (isParkedOnRepair(item)) {
        rearm(item);
        ++pass.outcome.rearmed;
    } else {
        ++pass.outcome.refreshed;
    }
}

// The item must have an upload state, which callers ensure by testing isParkedOnRepair first. The
// attempt count and last error stay, and dropping notBefore removes any wait.
void UploadRepairSweep::rearm(const RecordingItem& item) const {
    auto state = *item.upload;
    state.phase = UploadPhase::pending;
    state.notBefore.reset();
    write(state, item.id);
}

// Needs an item with an upload state, like rearm(). The reason replaces the earlier last error.
void UploadRepairSweep::giveUp(const RecordingItem& item, std::string reason) const {
    auto state = *item.upload;
    state.phase = UploadPhase::terminal;
    state.lastError = std::move(reason);
    state.notBefore.reset();
    write(state, item.id);
}

// A store error stops here, so the pass goes on with the next recording.
void UploadRepairSweep::write(const UploadState& state, const Uuid& itemId) const {
    try {
        store_->setUploadState(state, itemId);
    } catch (const std::exception&) {
        // Seen again, still parked, at the next start.
    }
}

}  // namespace ruzovired
