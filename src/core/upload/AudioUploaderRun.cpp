// One run of the uploader over a recording: who sends it, whether it is due and authorized, then
// each channel in turn, with the upload state written at the start, after each channel and at the
// end.
#include <exception>
#include <string>
#include <utility>

#include "diagnostics/LogEvent.h"
#include "diagnostics/RuzoviredEventLog.h"
#include "storage/RecordingItem.h"
#include "storage/RecordingStore.h"
#include "support/CancellationError.h"
#include "support/SystemLog.h"
#include "upload/AudioTransferring.h"
#include "upload/AudioUploader.h"
#include "upload/UploadState.h"

namespace ruzovired {
namespace {

// Shared by cancelTransfers, channelStillInFlight and runChannels, so the me channel comes first
// in each.
constexpr RecordingChannel kRunChannelOrder[] = {RecordingChannel::me, RecordingChannel::them};

// A cancelled run leaves the phase it found, but never "uploading": nothing is uploading any more.
UploadPhase phaseAfterStop(UploadPhase found) {
    // For example, a run that found awaitingReupload puts it back, while one that found uploading,
    // left by a run that never wrote its end, leaves pending.
    return found == UploadPhase::uploading ? UploadPhase::pending : found;
}

bool listsAnyChannel(const UploadState& state) {
    return state.me.has_value() || state.them.has_value();
}

}  // namespace

std::string AudioUploader::Outcome::description() const {
    switch (kind_) {
        case Kind::failed:
            // A failed outcome without a phase is described as terminal.
            return "failed(" + std::string(rawValue(phase_.value_or(UploadPhase::terminal))) + ")";
        case Kind::uploaded:
            return "uploaded";
        case Kind::stoodDown:
            return "stoodDown";
        case Kind::notDue:
            return "notDue";
        case Kind::cancelled:
            break;
    }
    return "cancelled";
}

// An empty clock falls back to the system clock, and the event log may be null because
// saveAndRecord tests it. The store and the transfer are used without a test, so they must not be
// null.
AudioUploader::AudioUploader(std::shared_ptr<RecordingStore> store, std::shared_ptr<OrvikAPIClient> client,
                             AuthorizationStore authorizations, std::shared_ptr<AudioTransferring> transfer,
                             Clock now, std::shared_ptr<RuzoviredEventLog> eventLog)
    : store_(std::move(store)),
      client_(std::move(client)),
      authorizations_(std::move(authorizations)),
      transfer_(std::move(transfer)),
      now_(now ? std::move(now) : Clock([] { return std::chrono::system_clock::now(); })),
      eventLog_(std::move(eventLog)) {}

// Running transfers, cancellations and kept completions are all looked up by this key. It must
// come out the same in every run, or a completion kept for an earlier run would not be found.
std::string AudioUploader::transferKey(const Uuid& itemId, RecordingChannel channel) {
    return itemId.string() + "-" + std::string(rawValue(channel));
}

// Asks for both channels without checking which of them is being sent.
void AudioUploader::cancelTransfers(const Uuid& itemId) const {
    for (const auto channel : kRunChannelOrder) {
        transfer_->cancel(transferKey(itemId, channel));
    }
}

// Passes the gates in order: the item exists, its role is elected, it is finalized and due, it is
// authorized, and none of its transfers is running. Only then does runChannels change the upload
// state.
AudioUploader::Outcome AudioUploader::upload(const Uuid& itemId, std::stop_token stop) const {
    std::optional<RecordingItem> item;
    try {
        item = store_->item(itemId);
    } catch (const std::exception&) {
        log().error("upload: no item " + itemId.string());
        return Outcome::notDue();
    }
    if (!item->role || *item->role != RecordingRole::elected) {
        // An observer stands down; an item with no role yet gives no outcome here and so is
        // notDue.
        return checkStandDown(*item).value_or(Outcome::notDue());
    }
    // Also guards what follows: channelStillInFlight and runChannels dereference item.upload
    // without testing it.
    if (!item->isFinalized || !item->upload || !item->upload->isDue(now_())) {
        return Outcome::notDue();
    }
    const auto authorizationId = authorizedOrBlocked(*item);
    // Authorization is settled first, so a missing one is recorded as a block even while a
    // transfer is running.
    if (!authorizationId || channelStillInFlight(*item)) {
        return Outcome::notDue();
    }
    return runChannels(*item, *authorizationId, std::move(stop));
}

std::optional<AudioUploader::Outcome> AudioUploader::checkStandDown(const RecordingItem& item) const {
    if (item.role != RecordingRole::observer) {
        return std::nullopt;
    }
    // An observer without an upload state gets one, so that its phase can be stored.
    UploadState state = item.upload.value_or(UploadState{});
    // Written only on the change, so repeated runs over the same observer do not save or record
    // the event again.
    if (state.phase != UploadPhase::standDown) {
        state.phase = UploadPhase::standDown;
        saveAndRecord(state, item.id, std::nullopt);
    }
    return Outcome::stoodDown();
}

// Needs both a meeting id and a usable authorization for the external id. Without them it stores
// the reason for the wait and leaves the upload state alone, so waiting does not count as a failed
// try.
std::optional<std::string> AudioUploader::authorizedOrBlocked(const RecordingItem& item) const {
    if (item.meetingId) {
        if (auto authorization = authorizations_.usableAuthorization(item.meetingExternalId)) {
            return authorization->authorizationId;
        }
    }
    log().notice("upload: no usable authorization for " + item.id.string());
    try {
        store_->setSendBlocked(SendBlock{now_(), SendBlock::Reason::noAuthorization}, item.id);
    } catch (const std::exception&) {
        // The block only explains the wait; the next run writes it again.
    }
    return std::nullopt;
}

bool AudioUploader::channelStillInFlight(const RecordingItem& item) const {
    const auto inFlight = transfer_->inFlight();
    for (const auto channel : kRunChannelOrder) {
        const auto& entry = item.upload->channel(channel);
        // A settled channel has nothing left to send, so a transfer under its key does not hold up
        // the run.
        if (!entry || entry->isSettled()) {
            continue;
        }
        if (const auto found = inFlight.find(transferKey(item.id, channel)); found != inFlight.end()) {
            log().notice("upload: " + std::string(rawValue(channel)) + " transfer already in flight at " +
                         std::to_string(found->second) + " bytes \u2014 not due");
            return true;
        }
    }
    return false;
}

AudioUploader::Outcome AudioUploader::runChannels(const RecordingItem& item,
                                                  const std::string& authorizationId,
                                                  std::stop_token stop) const {
    UploadState state = *item.upload;
    // Kept because the next line overwrites it; endCancelled needs it to put the phase back.
    const UploadPhase found = state.phase;
    state.phase = UploadPhase::uploading;
    saveAndRecord(state, item.id, std::nullopt);
    try {
        store_->setSendBlocked(std::nullopt, item.id);
    } catch (const std::exception&) {
        // A stale block is cleared by the next run that gets this far.
    }
    // With nothing to send, trying again would not help, so the state becomes terminal and its
    // waiting time is cleared.
    if (!listsAnyChannel(state)) {
        state.lastError = "no channel entries";
        state.phase = UploadPhase::terminal;
        state.notBefore.reset();
        saveAndRecord(state, item.id, UploadLadder::Failure::permanent);
        return Outcome::failed(UploadPhase::terminal);
    }
    // Made for both channels before the first is sent, because the fill plan of me depends on
    // whether the other one has sound. If both would be silent, me gets no plan and is passed to
    // send without one.
    const auto plans = trimPlans(*store_, item);
    for (const auto channel : kRunChannelOrder) {
        const auto& entry = state.channel(channel);
        // Channels settled by an earlier run are skipped, so a retry only handles what is left.
        if (!entry || entry->isSettled()) {
            continue;
        }
        const ChannelRun run{channel, item, authorizationId, stop, transferKey(item.id, channel)};
        const auto plan = plans.find(channel);
        try {
            const Sent sent =
                send(run, *entry, plan == plans.end() ? std::nullopt : std::optional(plan->second));
            state.setChannel(channel, sent.entry);
            state.lastError.reset();
            // The order matters: the completion is forgotten only after the state is saved. If the
            // save fails, it stays and the next run can finalize from it without sending the audio
            // again.
            if (save(state, item.id) && sent.usedKeptCompletion) {
                transfer_->forgetCompletion(run.key);
            }
        } catch (const CancellationError&) {
            // The state still holds the channels finished earlier in this loop, so stopping during
            // the second keeps the first.
            endCancelled(state, found, item.id);
            log().notice("upload: " + std::string(rawValue(channel)) + " cancelled \u2014 left " +
                         std::string(rawValue(state.phase)));
            return Outcome::cancelled();
        } catch (const StillInFlight& inFlight) {
            // Stores the progress of the running transfer, then restores the phase as after a
            // stop. This is no failure, so the ladder is not applied.
            state.setChannel(channel, inFlight.entry);
            endCancelled(state, found, item.id);
            log().notice("upload: " + std::string(rawValue(channel)) + " transfer already in flight at " +
                         std::to_string(inFlight.entry.bytesUploaded) + " bytes \u2014 not due");
            return Outcome::notDue();
        } catch (const UploadFailure& failure) {
            // The first failure ends the run; a channel later in the order is not tried until the
            // next one.
            return endFailed(state, failure, channel, item.id);
        } catch (const std::exception& error) {
            // Anything not recognized above counts as transient, and the channel's entry stays as
            // it was. This handler has to come last, since it would also catch any type derived
            // from std::exception.
            state = UploadLadder::apply(UploadLadder::Failure::transient, state, error.what(), now_());
            saveAndRecord(state, item.id, UploadLadder::Failure::transient);
            return Outcome::failed(state.phase);
        }
    }
    // Reaching the end of the loop is not enough: unless allChannelsFinalized agrees, the run is
    // reported as failed with awaitingReupload.
    state.phase = state.allChannelsFinalized() ? UploadPhase::uploaded : UploadPhase::awaitingReupload;
    saveAndRecord(state, item.id, std::nullopt);
    return state.phase == UploadPhase::uploaded ? Outcome::uploaded() : Outcome::failed(state.phase);
}

void AudioUploader::endCancelled(UploadState& state, UploadPhase found, const Uuid& itemId) const {
    state.phase = phaseAfterStop(found);
    saveAndRecord(state, itemId, std::nullopt);
}

AudioUploader::Outcome AudioUploader::endFailed(UploadState& state, const UploadFailure& failure,
                                                RecordingChannel channel, const Uuid& itemId) const {
    // Done before the ladder is applied, so the state it works on and returns includes what this
    // try achieved, such as an object key or a byte count.
    if (failure.channelState()) {
        state.setChannel(channel, failure.channelState());
    }
    // A delay requested by the server is passed along with the failure class and the current time.
    state =
        UploadLadder::apply(failure.classification(), state, failure.reason(), now_(), failure.serverDelay());
    saveAndRecord(state, itemId, failure.classification());
    log().error("upload: " + std::string(rawValue(channel)) + " failed \u2014 " + failure.reason());
    return Outcome::failed(state.phase);
}

// Reports a failed write as false instead of throwing, so a store error does not break off a run
// whose audio is already delivered.
bool AudioUploader::save(const UploadState& state, const Uuid& itemId) const {
    try {
        store_->setUploadState(state, itemId);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void AudioUploader::saveAndRecord(const UploadState& state, const Uuid& itemId,
                                  std::optional<UploadLadder::Failure> kind) const {
    const bool saved = save(state, itemId);
    if (eventLog_) {
        // Recorded even when the save failed; the saved flag tells the two cases apart.
        eventLog_->record(LogEvent::uploadPhase(state.phase, kind, saved));
    }
}

}  // namespace ruzovired
