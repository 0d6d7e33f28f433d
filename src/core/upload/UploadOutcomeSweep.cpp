/*
 * Compares delivered recordings with the server's poll answer and changes the upload state of
 * those the server wants again. A run lists the store, picks candidates and polls at most once;
 * each candidate is then read afresh, its channels are matched against the indexed answer, and the
 * new state is written back. Uploads the server merely parked wait for its date, while abandoned
 * ones spend a heal from a limited budget. The notes in the same answer go to the announcer after
 * the states are written. Errors from the store or the poll are caught where they occur.
 */
#include "upload/UploadOutcomeSweep.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "auth/OrvikAPIClient.h"
#include "auth/RuzoviredRequest.h"
#include "notifications/NotesReadyAnnouncing.h"
#include "storage/RecordingStore.h"
#include "upload/UploadLadder.h"

namespace ruzovired {
namespace {

// Delivered and still without a transcript: the server's account may concern it.
bool isOutcomeCandidate(const RecordingItem& item) {
    return item.isFinalized && item.upload && item.upload->phase == UploadPhase::uploaded &&
           item.transcriptEncryptedBytes == 0;
}

// Delivered, bound to a server meeting, not yet told about, and finished less than the window ago
// (or, by a clock that moved back, after the sweep instant).
bool awaitsNotes(const RecordingItem& item, UploadOutcomeSweep::Instant sweepInstant) {
    if (!item.isFinalized || !item.upload || item.upload->phase != UploadPhase::uploaded || !item.meetingId ||
        item.notesAnnouncedAt) {
        return false;
    }
    // A recording without a finish time is measured from its creation.
    const auto reference = item.finalizedAt.value_or(item.createdAt);
    return sweepInstant - reference < UploadOutcomeSweep::notesWindow;
}

// The channel record a reset leaves: the same identity and size, nothing sent, not settled.
ChannelUpload outcomeReset(const ChannelUpload& upload) {
    return ChannelUpload{upload.uploadId, std::nullopt, 0, upload.expectedBytes, false, std::nullopt};
}

// The later of two optional instants; a missing one sets no bound, so the other wins, and two
// missing ones give none.
std::optional<UploadOutcomeSweep::Instant> laterNotBefore(std::optional<UploadOutcomeSweep::Instant> a,
                                                          std::optional<UploadOutcomeSweep::Instant> b) {
    if (!a || !b) {
        return a ? a : b;
    }
    return std::max(*a, *b);
}

// The heal number counts from 1: heal 1 waits 3,600 seconds and heal 2 waits 21,600. Zero would
// wrap to a huge index and make at() throw, so the caller asks only when heals is above 0.
UploadOutcomeSweep::Instant::duration healCoolOff(std::int64_t heal) {
    const std::chrono::duration<double> seconds(UploadLadder::coolOff.at(static_cast<std::size_t>(heal - 1)));
    return std::chrono::duration_cast<UploadOutcomeSweep::Instant::duration>(seconds);
}

}  // namespace

// An empty clock is replaced here, so the other methods can call now_ without a check.
UploadOutcomeSweep::UploadOutcomeSweep(std::shared_ptr<RecordingStore> store, Poll poll, Clock now,
                                       std::shared_ptr<NotesReadyAnnouncing> notesAnnouncer)
    : store_(std::move(store)),
      poll_(std::move(poll)),
      now_(now ? std::move(now) : Clock([] { return std::chrono::system_clock::now(); })),
      notesAnnouncer_(std::move(notesAnnouncer)) {}

// The returned function shares ownership of the client, so it stays usable after the caller lets
// go of its pointer.
UploadOutcomeSweep::Poll UploadOutcomeSweep::recordingsPoll(std::shared_ptr<OrvikAPIClient> client) {
    return [client = std::move(client)] {
        return PollSnapshot::decode(client->send(RuzoviredRequest(RuzoviredEndpoint::recordingsPoll)).body);
    };
}

UploadOutcomeSweep::Outcome UploadOutcomeSweep::run() const {
    std::vector<RecordingItem> items;
    try {
        items = store_->list().items;
    } catch (const std::exception&) {
        return Outcome{.idle = true};
    }
    std::vector<Uuid> candidates;
    for (const auto& item : items) {
        if (isOutcomeCandidate(item)) {
            candidates.push_back(item.id);
        }
    }
    const auto sweepInstant = now_();
    // Recent recordings waiting for notes justify a poll even when no upload is in question.
    if (candidates.empty() && !notesDue(items, sweepInstant)) {
        return Outcome{.idle = true};
    }
    PollSnapshot snapshot;
    try {
        snapshot = poll_();
    } catch (const std::exception& error) {
        log_.notice(std::string("outcome sweep: poll failed — ") + error.what());
        // No state has been changed by now, so the next run can simply start over.
        return Outcome{.pollFailed = true};
    }
    const auto index = indexed(snapshot);
    Outcome outcome;
    for (const auto& id : candidates) {
        // Only the id is passed on, because the item listed before the poll may be out of date by
        // now.
        visit(id, index, outcome);
    }
    if (notesAnnouncer_) {
        // The clock is read again, since the poll and the writes may have taken a while.
        notesAnnouncer_->announce(snapshot.notes, now_());
    }
    if (outcome.rearmed > 0 || outcome.exhausted > 0) {
        log_.notice("outcome sweep: re-armed " + std::to_string(outcome.rearmed) + ", exhausted " +
                    std::to_string(outcome.exhausted));
    }
    return outcome;
}

bool UploadOutcomeSweep::notesDue(const std::vector<RecordingItem>& items, Instant sweepInstant) {
    return std::any_of(items.begin(), items.end(),
                       [&](const RecordingItem& item) { return awaitsNotes(item, sweepInstant); });
}

UploadOutcomeSweep::Index UploadOutcomeSweep::indexed(const PollSnapshot& snapshot) {
    Index index;
    for (const auto& entry : snapshot.abandoned) {
        index.abandoned.try_emplace(entry.uploadId, entry);
    }
    for (const auto& entry : snapshot.reuploads) {
        index.reuploads.try_emplace(entry.uploadId, entry);
    }
    return index;
}

// Changes the given state in place and reports what was found. A channel matches only when both
// its upload id and its channel name agree with the entry. Channels that aren't finalized are
// passed over, and since a reset clears that flag, the same answer can't reset a channel twice.
UploadOutcomeSweep::ChannelReset UploadOutcomeSweep::resetChannels(UploadState& state, const Index& index) {
    ChannelReset reset;
    for (const auto channel : {RecordingChannel::me, RecordingChannel::them}) {
        const auto& upload = state.channel(channel);
        if (!upload || !upload->isFinalized) {
            continue;
        }
        const auto name = rawValue(channel);
        const auto abandoned = index.abandoned.find(upload->uploadId);
        const auto reupload = index.reuploads.find(upload->uploadId);
        // Abandonment is tested first, so it wins when an upload stands in both lists.
        if (abandoned != index.abandoned.end() && abandoned->second.channel == name) {
            reset.abandoned = true;
        } else if (reupload != index.reuploads.end() && reupload->second.channel == name) {
            // With both channels parked, the recording waits for the later of their dates.
            reset.serverNotBefore = laterNotBefore(reset.serverNotBefore, reupload->second.notBeforeAt);
        } else {
            continue;
        }
        reset.any = true;
        state.setChannel(channel, outcomeReset(*upload));
    }
    return reset;
}

void UploadOutcomeSweep::visit(const Uuid& id, const Index& index, Outcome& outcome) const {
    std::optional<RecordingItem> item;
    try {
        item = store_->item(id);
    } catch (const std::exception&) {
        return;
    }
    // The candidate test is repeated on the fresh item: a transcript or another phase may have
    // arrived during the poll, and writing the old view would undo it.
    if (!item->upload || item->upload->phase != UploadPhase::uploaded ||
        item->transcriptEncryptedBytes != 0) {
        return;
    }
    auto state = *item->upload;
    const auto reset = resetChannels(state, index);
    if (!reset.any) {
        return;
    }
    // Parking costs no heal. If just one channel was abandoned, the whole recording takes the heal
    // path, even when the other was only parked.
    if (!reset.abandoned) {
        state.lastError = "server parked the upload mid-ladder; it is waiting for a re-push";
        state.phase = UploadPhase::awaitingReupload;
        state.notBefore = reset.serverNotBefore;
    } else if (heal(state, reset)) {
        if (written(state, id)) {
            ++outcome.exhausted;
            log_.notice("outcome sweep: " + id.string() + " heal budget spent — terminal");
        }
        return;
    }
    if (written(state, id)) {
        ++outcome.rearmed;
        log_.notice("outcome sweep: " + id.string() + " re-armed — " +
                    (reset.abandoned ? "server abandoned its staged upload" : "server parked it mid-ladder"));
    }
}

// Healing goes by the count so far: at 0 the upload is due at once, at 1 after an hour, at 2 after
// six hours, and at 3 it becomes terminal. A server date can lengthen each wait. The ladder's own
// attempt count is left alone.
bool UploadOutcomeSweep::heal(UploadState& state, const ChannelReset& reset) const {
    // A missing or negative count is taken as 0.
    const auto heals = std::max<std::int64_t>(state.healAttempts.value_or(0), 0);
    if (heals >= maxHeals) {
        state.phase = UploadPhase::terminal;
        state.notBefore.reset();
        // Three heals plus the abandonment that found them spent make the four in the message.
        state.lastError =
            "server abandoned this upload " + std::to_string(maxHeals + 1) + " times; giving up";
        return true;
    }
    state.lastError = "server abandoned the staged upload; re-pushing from this computer";
    state.healAttempts = heals + 1;
    state.phase = UploadPhase::awaitingReupload;
    state.notBefore.reset();
    if (heals > 0) {
        state.notBefore = now_() + healCoolOff(heals);
    }
    // Taking the later instant means the server's date can postpone the push but not shorten the
    // cool-off.
    state.notBefore = laterNotBefore(state.notBefore, reset.serverNotBefore);
    return false;
}

// The error is caught here so that one failed write doesn't keep the remaining candidates from
// being visited.
bool UploadOutcomeSweep::written(const UploadState& state, const Uuid& id) const {
    try {
        store_->setUploadState(state, id);
        return true;
    } catch (const std::exception& error) {
        log_.notice("outcome sweep: " + id.string() + " state write failed — " + error.what());
        return false;
    }
}

}  // namespace ruzovired
