/*
 * Each drain fetches one feed page, writes its revocations to the authorization ledger, moves the
 * cursor and then purges transcripts. PageWork carries the results between these steps: the
 * drain's start time, the count of tombstones written, whether a write failed and the latest
 * instant per meeting. A failed request ends the drain before any ledger write or purge. A failed
 * tombstone write holds back only the cursor, and the purge still runs.
 */
#include "transcripts/RevocationSyncLoop.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <variant>

#include "auth/OrvikAPIClient.h"
#include "auth/RuzoviredRequest.h"
#include "consent/LedgerInstant.h"
#include "meetings/MeetingTimestamp.h"
#include "storage/RecordingStore.h"
#include "support/StrictJson.h"
#include "transcripts/FetchFeedPage.h"

namespace ruzovired {
namespace {

using Instant = RevocationSyncLoop::Instant;

std::string hidden(std::string_view value) {
    return SystemLog::privateText(value);
}

RuzoviredRequest revocationsRequest(const std::optional<std::string>& cursor) {
    RuzoviredRequest::Query query;
    if (cursor) {
        query.emplace("cursor", *cursor);
    }
    return RuzoviredRequest(RuzoviredEndpoint::revocationTombstones, std::nullopt, std::nullopt,
                            std::move(query));
}

// A failed listing purges nothing this time.
std::vector<RecordingItem> listedOrNone(RecordingStore& store) {
    try {
        return store.list().items;
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

std::string RevocationSyncLoop::Notice::notificationIdentifier() const {
    return "orvik.revocation." + meetingExternalId;
}

RevocationSyncLoop::WireRevocationsPage RevocationSyncLoop::WireRevocationsPage::decode(
    std::string_view body) {
    const auto document = strictjson::parse(body);
    const strictjson::ObjectReader page(document);
    WireRevocationsPage decoded;
    for (const auto& revocation : page.objectArray("revocations")) {
        decoded.revocations.push_back(
            WireRevocation{revocation.string("meetingExternalId"), revocation.string("revokedAt")});
    }
    decoded.nextCursor = page.optionalString("nextCursor");
    return decoded;
}

RevocationSyncLoop::RevocationSyncLoop(std::shared_ptr<RecordingStore> store,
                                       std::shared_ptr<OrvikAPIClient> client,
                                       AuthorizationStore authorizations, OnNotice onNotice, Clock now)
    : store_(std::move(store)),
      client_(std::move(client)),
      authorizations_(std::move(authorizations)),
      onNotice_(std::move(onNotice)),
      now_(now ? std::move(now) : Clock([] { return std::chrono::system_clock::now(); })) {}

void RevocationSyncLoop::shutDown() {
    gate_.shutDown();
}

RevocationSyncLoop::DrainOutcome RevocationSyncLoop::drain(std::stop_token stop) {
    // The gate calls the lambda before run() returns, so capturing `stop` by reference is sound.
    return gate_.run<DrainOutcome>([&] { return drainOnce(stop); });
}

RevocationSyncLoop::DrainOutcome RevocationSyncLoop::drainOnce(const std::stop_token& stop) {
    PageWork work{now_()};
    // Taken before the cursor is read and the page requested, so that the token vouches only for
    // history read after it; advance() hands it back at the feed's end.
    const auto historyToken = authorizations_.revocationHistoryIncompleteToken();
    auto fetched = fetchFeedPage<WireRevocationsPage, DrainOutcome>(
        *client_, revocationsRequest(authorizations_.feedCursor()), stop, "unreadable revocations page");
    if (auto* outcome = std::get_if<DrainOutcome>(&fetched)) {
        return *outcome;
    }
    const auto& page = std::get<WireRevocationsPage>(fetched);
    applyTombstones(page, work, stop);
    // A tombstone not written means the page must be read again: the cursor stays where it was.
    if (!work.writeFailed) {
        advance(page, historyToken, stop);
    }
    return DrainOutcome::drained(Drained{work.marked, purgeTranscripts(work.latest, stop)});
}

void RevocationSyncLoop::applyTombstones(const WireRevocationsPage& page, PageWork& work,
                                         const std::stop_token& stop) {
    for (const auto& revocation : page.revocations) {
        // Leaving here can skip revocations of this page. Both stop signals stay set once raised,
        // so advance() sees the same stop and does not move the cursor past them.
        if (gate_.shouldStop(stop)) {
            return;
        }
        if (const auto revokedAt = MeetingTimestamp::parse(revocation.revokedAt)) {
            applyParsed(revocation.meetingExternalId, *revokedAt, work);
        } else {
            applyUnparseable(revocation.meetingExternalId, work);
        }
    }
}

void RevocationSyncLoop::applyParsed(const std::string& meetingExternalId, Instant revokedAt,
                                     PageWork& work) {
    const auto [latest, inserted] = work.latest.try_emplace(meetingExternalId, revokedAt);
    if (!inserted) {
        // A meeting can appear more than once on a page, in any order: 10:00 followed by 09:00
        // keeps 10:00.
        latest->second = std::max(latest->second, revokedAt);
    }
    const auto stored = authorizations_.revocationInstant(meetingExternalId);
    // Only a strictly later instant is written, so a page read twice does not rewrite what the
    // ledger holds. With 10:00 stored, a revocation at 09:00 writes nothing and is not counted in
    // marked.
    if (!stored || *stored < quantized(revokedAt)) {
        writeTombstone(meetingExternalId, revokedAt, work);
    }
}

void RevocationSyncLoop::applyUnparseable(const std::string& meetingExternalId, PageWork& work) {
    // Already covered: reading the page again later must not move the tombstone later.
    if (authorizations_.isTombstoned(meetingExternalId)) {
        return;
    }
    log_.error("revocation for " + hidden(meetingExternalId) +
               " carries an unparseable instant; applied at " +
               MeetingTimestamp::fractionalString(work.drainStartedAt));
    // The drain's start time, not a fresh clock reading, gives all unparseable revocations of one
    // page the same instant. From here they follow the normal path, so a failed write holds back
    // the cursor for them too.
    applyParsed(meetingExternalId, work.drainStartedAt, work);
}

void RevocationSyncLoop::writeTombstone(const std::string& meetingExternalId, Instant revokedAt,
                                        PageWork& work) {
    // The error is kept inside this call so that the remaining revocations of the page are still
    // tried. marked grows only after the write has returned, and writeFailed stays set for the
    // rest of the drain, even if later writes succeed.
    try {
        authorizations_.markSuperseded(meetingExternalId, revokedAt);
        ++work.marked;
    } catch (const std::exception& error) {
        log_.error("revocation ledger write failed: " + hidden(error.what()));
        work.writeFailed = true;
    }
}

void RevocationSyncLoop::advance(const WireRevocationsPage& page, std::optional<std::int64_t> historyToken,
                                 const std::stop_token& stop) {
    if (gate_.shouldStop(stop)) {
        return;
    }
    // The stored cursor is for the next drain, as this one reads no second page. If storing it
    // fails, the error is only logged: the next drain reads the same page again, and applyParsed()
    // skips the instants already in the ledger.
    if (page.nextCursor) {
        try {
            authorizations_.advanceFeedCursor(*page.nextCursor);
        } catch (const std::exception& error) {
            log_.error("feed cursor write failed (page will replay): " + hidden(error.what()));
        }
        return;
    }
    // The end of the feed: whatever a torn ledger lost has been read again since the token was taken.
    if (historyToken) {
        authorizations_.noteRevocationHistoryComplete(*historyToken);
    }
}

int RevocationSyncLoop::purgeTranscripts(const std::map<std::string, Instant>& latest,
                                         const std::stop_token& stop) {
    int purged = 0;
    std::map<std::string, bool> decisions;
    // Walks every listed recording, not just those of this page's meetings, so a transcript whose
    // deletion failed in an earlier drain gets another try.
    for (const auto& item : listedOrNone(*store_)) {
        if (item.transcriptEncryptedBytes < 1) {
            continue;
        }
        if (gate_.shouldStop(stop)) {
            break;
        }
        // Each meeting is decided once per purge, so several recordings of one meeting share the
        // answer and the ledger is not asked again for each.
        auto decision = decisions.find(item.meetingExternalId);
        if (decision == decisions.end()) {
            decision =
                decisions.emplace(item.meetingExternalId, shouldPurge(item.meetingExternalId, latest)).first;
        }
        if (!decision->second) {
            continue;
        }
        try {
            store_->deleteTranscript(item.id);
        } catch (const std::exception& error) {
            log_.error("transcript purge failed: " + hidden(error.what()));
            // A failed deletion is neither counted nor announced, and the loop goes on to the next
            // recording.
            continue;
        }
        ++purged;
        if (onNotice_) {
            // Sent once per deleted transcript: two recordings of one meeting give two notices
            // with the same notificationIdentifier().
            onNotice_(Notice{item.meetingExternalId, item.meetingTitle});
        }
        log_.notice("purged cold-stored transcript for tombstoned meeting " + hidden(item.meetingExternalId));
    }
    return purged;
}

// A revocation of this page whose tombstone could not be written still purges now.
bool RevocationSyncLoop::shouldPurge(const std::string& meetingExternalId,
                                     const std::map<std::string, Instant>& latest) const {
    if (authorizations_.isTombstoned(meetingExternalId)) {
        return true;
    }
    const auto found = latest.find(meetingExternalId);
    // `latest` covers only this page, so a meeting that is neither tombstoned nor named on the
    // page keeps its transcripts.
    return found != latest.end() && authorizations_.wouldTombstone(meetingExternalId, found->second);
}

}  // namespace ruzovired
