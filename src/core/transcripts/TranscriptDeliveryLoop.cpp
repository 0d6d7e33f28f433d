/*
 * Settles the server's pending transcript deliveries page by page, against the recordings on disk.
 * For each page the store is listed once, and that listing yields both the table that matches
 * meetings to recordings and the doubt that forbids giving up on unmatched deliveries. Each
 * delivery then goes through process(), which acknowledges it, stores and acknowledges it, or
 * passes it to settleUnmatched(). The first-seen times outlive a single drain, so the grace period
 * is measured across drains. Store and request failures become outcomes, and a delivery that is
 * not acknowledged is left for a later drain.
 */
#include "transcripts/TranscriptDeliveryLoop.h"

#include <algorithm>
#include <exception>
#include <span>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "auth/OrvikAPIClient.h"
#include "auth/RuzoviredRequest.h"
#include "storage/RecordingItem.h"
#include "storage/RecordingStore.h"
#include "support/StrictJson.h"
#include "transcripts/FetchFeedPage.h"

namespace ruzovired {
namespace {

using DrainOutcome = TranscriptDeliveryLoop::DrainOutcome;

// The folder's text with "." and ".." steps resolved and no trailing separator; links are not
// followed, so two spellings of one place compare alike only when their text does.
std::string comparableFolderText(const std::filesystem::path& folder) {
    auto text = folder.lexically_normal().string();
    // Normalizing keeps a trailing separator, so "/a/./rec/" becomes "/a/rec/" and then "/a/rec"
    // here. The size test keeps the root "/" from becoming empty.
    while (text.size() > 1 && text.ends_with('/')) {
        text.pop_back();
    }
    return text;
}

// The newest finalized recording of each server meeting (the listing comes newest first).
std::map<std::string, Uuid> matchTableOf(const std::vector<RecordingItem>& items) {
    std::map<std::string, Uuid> table;
    for (const auto& item : items) {
        if (item.isFinalized && item.meetingId) {
            // try_emplace leaves an existing entry alone, so the first and therefore newest item
            // of a meeting wins. Assigning instead would pick the oldest.
            table.try_emplace(*item.meetingId, item.id);
        }
    }
    return table;
}

// A recording that may still be bound to its server meeting, so a delivery for it may yet match.
bool awaitsBinding(const RecordingItem& item) {
    return !item.discardedAt && !item.meetingExternalId.empty() && !item.meetingId;
}

// The span borrows the string's buffer, so the string must stay alive and unchanged while the span
// is in use.
std::span<const std::uint8_t> utf8BytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

TranscriptDeliveryLoop::WireDeliveriesPage TranscriptDeliveryLoop::WireDeliveriesPage::decode(
    std::string_view body) {
    const auto document = strictjson::parse(body);
    WireDeliveriesPage decoded;
    for (const auto& delivery : strictjson::ObjectReader(document).objectArray("deliveries")) {
        // The values are matched to WireDelivery's fields by position. Several neighbours are
        // strings, so reordering the fields there without reordering them here would still compile
        // and would mix up the ids.
        decoded.deliveries.push_back(WireDelivery{
            delivery.string("deliveryId"), delivery.string("callId"), delivery.optionalString("meetingId"),
            delivery.string("createdAt"), delivery.optionalString("transcriptText")});
    }
    return decoded;
}

TranscriptDeliveryLoop::WireAck TranscriptDeliveryLoop::WireAck::decode(std::string_view body) {
    const auto document = strictjson::parse(body);
    return WireAck{strictjson::ObjectReader(document).string("status")};
}

// Empty `now` and `folderMoveInProgress` are replaced here because they are later called without a
// check, and calling an empty std::function throws. `audioRootNow` may stay empty;
// isTheFoldersStore() tests for that.
TranscriptDeliveryLoop::TranscriptDeliveryLoop(std::shared_ptr<RecordingStore> store,
                                               std::shared_ptr<OrvikAPIClient> client, double unmatchedGrace,
                                               Clock now, AudioRootNow audioRootNow,
                                               FolderMoveInProgress folderMoveInProgress)
    : store_(std::move(store)),
      client_(std::move(client)),
      unmatchedGrace_(unmatchedGrace),
      now_(now ? std::move(now) : Clock([] { return std::chrono::system_clock::now(); })),
      audioRootNow_(std::move(audioRootNow)),
      folderMoveInProgress_(folderMoveInProgress ? std::move(folderMoveInProgress)
                                                 : FolderMoveInProgress([] { return false; })) {}

void TranscriptDeliveryLoop::shutDown() {
    gate_.shutDown();
}

TranscriptDeliveryLoop::DrainOutcome TranscriptDeliveryLoop::drain(std::stop_token stop) {
    return gate_.run<DrainOutcome>([&] { return drainPages(stop); });
}

TranscriptDeliveryLoop::DrainOutcome TranscriptDeliveryLoop::drainPages(std::stop_token stop) {
    Drained counts;
    if (gate_.shouldStop(stop)) {
        return DrainOutcome::drained(counts);
    }
    // Every round asks the same endpoint without a cursor. The feed moves on only because
    // acknowledged deliveries leave it, so progress means at least one acknowledgement on the
    // page.
    for (int page = 1;; ++page) {
        auto fetched = fetchFeedPage<WireDeliveriesPage, DrainOutcome>(
            *client_, RuzoviredRequest(RuzoviredEndpoint::transcriptDeliveries), stop,
            "unreadable deliveries page");
        // The variant holds either a page or the outcome that ends the drain. In the second case
        // that outcome is returned as it is, without the tally of earlier pages.
        if (auto* outcome = std::get_if<DrainOutcome>(&fetched)) {
            return *outcome;
        }
        const auto& deliveries = std::get<WireDeliveriesPage>(fetched).deliveries;
        if (deliveries.empty()) {
            return DrainOutcome::drained(counts);
        }
        RecordingStore::ListResult listing;
        // A failed listing must not pass for an empty one: with no recordings listed, every
        // delivery past its grace could look unmatched and be acknowledged without being stored.
        try {
            listing = store_->listReadable();
        } catch (const std::exception&) {
            log_.error("recordings folder unreadable; leaving every delivery pending");
            return DrainOutcome::transient("recordings folder unreadable");
        }
        // The table and the doubt come from the same listing, so all deliveries of a page are
        // judged by one picture of the folder. The next page takes a fresh one.
        const auto matching = matchTableOf(listing.items);
        const auto doubt = absenceDoubt(listing.corruptItemIds, listing.items);
        bool progressed = false;
        for (const auto& delivery : deliveries) {
            if (gate_.shouldStop(stop)) {
                break;
            }
            const auto outcome = process(delivery, matching, doubt, stop);
            counts.stored += outcome == ItemOutcome::stored ? 1 : 0;
            // Deliveries acknowledged without being stored count as progress but in neither tally.
            // A page with one stored, one without text and one unmatched within its grace adds 1
            // to stored and 1 to skipped, and counts as progress.
            const bool leftPending = outcome == ItemOutcome::noLocalRecording ||
                                     outcome == ItemOutcome::storeFailed || outcome == ItemOutcome::ackFailed;
            counts.skipped += leftPending ? 1 : 0;
            progressed = progressed || !leftPending;
        }
        // A page without progress would come back unchanged.
        if (!progressed || page >= maxPagesPerDrain || gate_.shouldStop(stop)) {
            return DrainOutcome::drained(counts);
        }
    }
}

// The switch has no default, so compilers that warn about unhandled enumerators point out a new
// one. settleUnmatched() handles `none` and `folderUnavailable` before it would call this.
std::string_view TranscriptDeliveryLoop::doubtText(AbsenceDoubt doubt) {
    switch (doubt) {
        case AbsenceDoubt::unreadableRecordings:
            return "unreadable recordings";
        case AbsenceDoubt::unboundRecording:
            return "a recording not yet bound";
        case AbsenceDoubt::folderMove:
            return "a folder move in progress";
        case AbsenceDoubt::none:
        case AbsenceDoubt::folderUnavailable:
            break;
    }
    return "the recordings folder is unavailable";
}

// Tells whether the store lists the folder now in use. A store rooted elsewhere says nothing about
// what that folder lacks. A callback that returns nothing counts as a mismatch, while having no
// callback at all counts as a match.
bool TranscriptDeliveryLoop::isTheFoldersStore() const {
    if (!audioRootNow_) {
        return true;
    }
    const auto current = audioRootNow_();
    return current && comparableFolderText(*current) == comparableFolderText(store_->rootURL());
}

// The first reason that applies is returned, and it is the one logged. A single unreadable or
// unbound recording casts doubt on the whole page, because nothing tells which delivery it might
// belong to.
TranscriptDeliveryLoop::AbsenceDoubt TranscriptDeliveryLoop::absenceDoubt(
    const std::vector<Uuid>& corruptItemIds, const std::vector<RecordingItem>& items) const {
    if (!isTheFoldersStore()) {
        return AbsenceDoubt::folderUnavailable;
    }
    if (!corruptItemIds.empty()) {
        return AbsenceDoubt::unreadableRecordings;
    }
    if (std::any_of(items.begin(), items.end(), awaitsBinding)) {
        return AbsenceDoubt::unboundRecording;
    }
    if (folderMoveInProgress_()) {
        return AbsenceDoubt::folderMove;
    }
    return AbsenceDoubt::none;
}

TranscriptDeliveryLoop::ItemOutcome TranscriptDeliveryLoop::process(const WireDelivery& delivery,
                                                                    const MatchTable& matching,
                                                                    AbsenceDoubt doubt,
                                                                    const std::stop_token& stop) {
    // Only a missing text takes this path; a text that is present but empty goes on to be matched
    // and stored. The check also lets storeAndAck() dereference the text.
    if (!delivery.transcriptText) {
        // ack() returns the reason for a failure, so a value here means that the acknowledgement
        // did not go through.
        return ack(delivery.deliveryId, stop) ? ItemOutcome::ackFailed : ItemOutcome::ackedGone;
    }
    // A delivery without a meeting id can't match anything and is treated like one whose meeting
    // has no finalized recording.
    if (delivery.meetingId) {
        if (const auto match = matching.find(*delivery.meetingId); match != matching.end()) {
            return storeAndAck(delivery, match->second, stop);
        }
    }
    return settleUnmatched(delivery, doubt, stop);
}

TranscriptDeliveryLoop::ItemOutcome TranscriptDeliveryLoop::storeAndAck(const WireDelivery& delivery,
                                                                        const Uuid& recording,
                                                                        const std::stop_token& stop) {
    // A match ends the wait. Should the delivery be unmatched again later, its grace starts over.
    firstSeenUnmatched_.erase(delivery.deliveryId);
    try {
        store_->writeDeliveredTranscript(recording, utf8BytesOf(*delivery.transcriptText));
    } catch (const std::exception&) {
        // Not acknowledged: the server offers the delivery again at the next drain.
        return ItemOutcome::storeFailed;
    }
    // If only the acknowledgement fails, the transcript is already written. The delivery remains
    // pending, and a later drain that matches it writes the text again.
    return ack(delivery.deliveryId, stop) ? ItemOutcome::ackFailed : ItemOutcome::stored;
}

TranscriptDeliveryLoop::ItemOutcome TranscriptDeliveryLoop::settleUnmatched(const WireDelivery& delivery,
                                                                            AbsenceDoubt doubt,
                                                                            const std::stop_token& stop) {
    const auto& id = delivery.deliveryId;
    // try_emplace keeps the time of the first sighting, so later drains measure from that and not
    // from their own start. With the default 900 s, a delivery first seen at 12:00:00 is still
    // left alone at 12:14:59, while at 12:15:00 the doubt decides.
    const auto firstSeen = firstSeenUnmatched_.try_emplace(id, now_()).first->second;
    const double age = std::chrono::duration<double>(now_() - firstSeen).count();
    if (age < unmatchedGrace_) {
        log_.info("delivery " + id + " has no local recording; leaving pending");
        return ItemOutcome::noLocalRecording;
    }
    if (doubt == AbsenceDoubt::folderUnavailable) {
        log_.notice("delivery " + id +
                    " unmatched, but the recordings folder is unavailable; leaving pending");
        return ItemOutcome::noLocalRecording;
    }
    // The first-seen time is kept while doubt holds a delivery back, so once the doubt clears, the
    // next drain can acknowledge it without another grace period.
    if (doubt != AbsenceDoubt::none) {
        log_.notice("delivery " + id + " unmatched, but its absence cannot be proven (" +
                    std::string(doubtText(doubt)) + "); leaving pending");
        return ItemOutcome::noLocalRecording;
    }
    log_.notice("delivery " + id + " unmatched past grace; acking to unblock the queue");
    // On failure the first-seen time stays, so the next drain tries again at once instead of
    // waiting out a new grace. It is erased only after success, which also keeps settled ids from
    // piling up in the map.
    if (ack(id, stop)) {
        return ItemOutcome::ackFailed;
    }
    firstSeenUnmatched_.erase(id);
    return ItemOutcome::ackedUnmatched;
}

std::optional<std::string> TranscriptDeliveryLoop::ack(const std::string& deliveryId,
                                                       const std::stop_token& stop) {
    std::string body;
    try {
        // dump() throws on text that is not valid UTF-8, so an odd id becomes a failed
        // acknowledgement instead of an exception that leaves the drain.
        body = nlohmann::json{{"deliveryId", deliveryId}}.dump();
    } catch (const std::exception&) {
        return "unencodable ack body";
    }
    std::string answer;
    try {
        answer =
            client_
                ->send(RuzoviredRequest(RuzoviredEndpoint::ackTranscriptDelivery, std::nullopt, body), stop)
                .body;
    } catch (const std::exception& error) {
        return error.what();
    }
    try {
        log_.debug("ack " + deliveryId + ": " + WireAck::decode(answer).status);
    } catch (const std::exception&) {
        // Any 2xx answer takes the acknowledgement, whatever its body says.
    }
    return std::nullopt;
}

}  // namespace ruzovired
