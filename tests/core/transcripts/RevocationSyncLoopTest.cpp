// The revocation sync loop end to end: the real API client over HTTP to a loopback server, a real
// authorization ledger file and a real recording store.
#include "transcripts/RevocationSyncLoop.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FeedTestKit.h"
#include "support/Sha256.h"

namespace ruzovired {

// Checks what a drain of the revocation feed leaves behind in the ledger, the recording store, the
// notices and the log. A test prepares ledger and recordings, fixes the page with serve() and then
// drains. The drain turns the page's revocations into tombstones, moves the cursor and purges the
// transcripts of tombstoned meetings, whether the tombstone is new or was already stored. The two
// counts are therefore independent: marked counts ledger writes, purged counts recordings.
void PrintTo(const RevocationSyncLoop::Drained& counts, std::ostream* out) {
    *out << "marked " << counts.marked << ", purged " << counts.purged;
}

namespace {

using namespace std::chrono_literals;
using Notice = RevocationSyncLoop::Notice;
using RevocationOutcome = RevocationSyncLoop::DrainOutcome;
using testing::instantAt;
using testing::LoopbackAnswer;

constexpr const char* kRevocationsPath = "/api/ruzovired/revocations";

RevocationOutcome revocationsDrained(int marked, int purged) {
    return RevocationOutcome::drained({.marked = marked, .purged = purged});
}

struct Revoked {
    std::string meetingExternalId;
    std::string revokedAt;
};

// Without a next cursor the key is left out of the page altogether, which is how the feed marks
// its end.
std::string pageOf(const std::vector<Revoked>& revocations, std::optional<std::string> nextCursor) {
    auto list = nlohmann::json::array();
    for (const auto& revocation : revocations) {
        list.push_back(
            {{"meetingExternalId", revocation.meetingExternalId}, {"revokedAt", revocation.revokedAt}});
    }
    nlohmann::json page{{"revocations", list}};
    if (nextCursor) {
        page["nextCursor"] = *nextCursor;
    }
    return page.dump();
}

// Returns the raw digest bytes rather than hex, which is enough to compare two states of a file.
std::string sha256Of(const std::filesystem::path& file) {
    Sha256 hash;
    hash.update(testing::readText(file));
    const auto digest = hash.finish();
    return std::string(digest.begin(), digest.end());
}

class RevocationSyncLoopTest : public testing::FeedFixture {
  protected:
    std::unique_ptr<RevocationSyncLoop> makeLoop() {
        return std::make_unique<RevocationSyncLoop>(
            store, api, ledger,
            [this](const Notice& notice) {
                // The lock is needed because a drain may run on another thread than the test's
                // own, as in overlappingDrains.
                const std::lock_guard guard(noticesMutex);
                notices.push_back(notice);
            },
            clock());
    }
    // Every feed request from now on gets this page.
    void serve(const std::vector<Revoked>& revocations,
               std::optional<std::string> nextCursor = std::nullopt) {
        // The page is rendered once, here, and captured by value, so the handler does not depend
        // on the caller's list staying alive.
        server.respond("GET", kRevocationsPath,
                       [page = pageOf(revocations, std::move(nextCursor))](const auto&) {
                           return LoopbackAnswer::json(200, page);
                       });
    }
    // A recording of the meeting that holds a transcript.
    Uuid transcribed(const std::string& meetingExternalId, std::optional<std::string> title = std::nullopt) {
        const auto id = recording(meetingExternalId, "srv-" + meetingExternalId, true, std::move(title));
        store->writeDeliveredTranscript(id, testing::bytesOf("what was said"));
        return id;
    }
    // The asserted instant is what a tombstone is weighed against, so tests choose it just before
    // or just after the revocation.
    void authorize(const std::string& meetingExternalId, std::string_view assertedAt) {
        const auto asserted = instantAt(assertedAt);
        ledger.save(
            RecordingAuthorization{"auth-" + meetingExternalId, "srv-" + meetingExternalId, std::nullopt,
                                   asserted, asserted + 2h, false, std::nullopt, std::nullopt},
            meetingExternalId);
    }
    // Tears the ledger: an undecodable file is moved aside and the history counts as incomplete.
    void tearLedger() {
        testing::writeText(ledger.fileURL(), "{");
        // Guards the tests that build on this: with a complete history, a check that the drain
        // closed it would pass without the loop doing anything. A failed ASSERT leaves only this
        // helper, not the calling test.
        ASSERT_TRUE(ledger.revocationHistoryIncompleteToken());
    }
    // Hands out a copy made under the lock, so the caller can compare it without holding the
    // mutex.
    std::vector<Notice> noticesSoFar() {
        const std::lock_guard guard(noticesMutex);
        return notices;
    }
    std::size_t gets() const { return server.requestCount("GET", kRevocationsPath); }

    std::mutex noticesMutex;
    std::vector<Notice> notices;
};

// ---- Cursor ----

struct CursorCase {
    const char* name;
    std::optional<std::string> stored;
    // The complete query string, so an additional parameter would fail the test as well.
    const char* query;
};

const CursorCase kCursorCases[] = {
    {"NoStoredCursor", std::nullopt, ""},
    {"AStoredCursor", "c1", "cursor=c1"},
};

class RequestCursorTest : public RevocationSyncLoopTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(RequestCursorTest, TheFeedRequestCarriesTheStoredCursorOnly) {
    if (GetParam().stored) {
        ledger.advanceFeedCursor(*GetParam().stored);
    }
    serve({});

    EXPECT_EQ(makeLoop()->drain(), revocationsDrained(0, 0));
    // Stops the test unless exactly one request arrived, since at(0) below needs one.
    ASSERT_EQ(gets(), 1u);
    EXPECT_EQ(server.requests().at(0).query(), GetParam().query);
}

INSTANTIATE_TEST_SUITE_P(Cursors, RequestCursorTest, ::testing::ValuesIn(kCursorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same loop drains twice. The first page names no cursor, so c1 has to survive it; clearing it
// would make the next request start without a position in the feed.
TEST_F(RevocationSyncLoopTest, ANextCursorIsStoredAndAPageWithoutOneLeavesTheCursor) {
    ledger.advanceFeedCursor("c1");
    const auto loop = makeLoop();

    serve({});
    loop->drain();
    EXPECT_EQ(ledger.feedCursor(), "c1");

    serve({}, "c2");
    loop->drain();
    EXPECT_EQ(ledger.feedCursor(), "c2");
}

// ---- Tombstones ----

TEST_F(RevocationSyncLoopTest, TwoRevocationsOfOneMeetingLeaveTheLaterTombstoneAndCountBothWrites) {
    // Each entry is later than what the ledger holds when its turn comes: 10:00 meets no
    // tombstone, 10:05 meets 10:00. That makes two writes for one meeting.
    serve({{"m", "2025-03-14T10:00:00Z"}, {"m", "2025-03-14T10:05:00Z"}});

    EXPECT_EQ(makeLoop()->drain(), revocationsDrained(2, 0));
    EXPECT_EQ(ledger.revocationInstant("m"), instantAt("2025-03-14T10:05:00Z"));
}

TEST_F(RevocationSyncLoopTest, ARevocationEqualToTheStoredTombstoneToTheMillisecondWritesNothing) {
    ledger.markSuperseded("m", instantAt("2025-03-14T10:00:00.123Z"));
    // The inode shows whether the file was replaced, which the returned counts alone would not
    // reveal.
    const auto before = testing::inodeOf(ledger.fileURL());
    // The second instant is finer than a millisecond: .123999 cut to milliseconds is .123, equal
    // to the stored tombstone. Rounded up to .124 it would count as later and be written.
    serve({{"m", "2025-03-14T10:00:00.123Z"}, {"m", "2025-03-14T10:00:00.123999Z"}});

    EXPECT_EQ(makeLoop()->drain(), revocationsDrained(0, 0));
    EXPECT_EQ(testing::inodeOf(ledger.fileURL()), before);
}

struct UnparseableCase {
    const char* name;
    const char* revokedAt;
};

const UnparseableCase kUnparseableCases[] = {
    {"EmptyText", ""},
    {"NotAnInstant", "yesterday"},
};

class UnparseableInstantTest : public RevocationSyncLoopTest,
                               public ::testing::WithParamInterface<UnparseableCase> {};

// The authorization was asserted at 11:59, one minute before the clock's 12:00, so a tombstone set
// at the drain's start makes it unusable. The cursor still moves to c2: an unreadable instant does
// not hold the page back.
TEST_P(UnparseableInstantTest, ARevocationWithoutAReadableInstantIsAppliedAtTheDrainsStart) {
    authorize("m", "2025-03-14T11:59:00.000Z");
    serve({{"m", GetParam().revokedAt}}, "c2");
    const auto loop = makeLoop();

    EXPECT_EQ(loop->drain(), revocationsDrained(1, 0));
    EXPECT_EQ(ledger.revocationInstant("m"), instantAt("2025-03-14T12:00:00.000Z"));
    EXPECT_FALSE(ledger.usableAuthorization("m"));
    EXPECT_EQ(ledger.feedCursor(), "c2");
    EXPECT_EQ(log.count("revocation for <private> carries an unparseable instant; applied at "
                        "2025-03-14T12:00:00.000Z"),
              1);

    // The same page is read again five minutes later. The existing tombstone must stay at 12:00;
    // moving it to 12:05 would cost a write on every drain and overrule authorizations asserted in
    // between.
    wallNow = instantAt("2025-03-14T12:05:00.000Z");
    EXPECT_EQ(loop->drain(), revocationsDrained(0, 0));
    EXPECT_EQ(ledger.revocationInstant("m"), instantAt("2025-03-14T12:00:00.000Z"));
}

INSTANTIATE_TEST_SUITE_P(Instants, UnparseableInstantTest, ::testing::ValuesIn(kUnparseableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Revocation history ----

struct HistoryCase {
    const char* name;
    std::optional<std::string> nextCursor;
    bool closes;
};

// Used by both HistoryTest and FailedLedgerWriteTest. A page that names a next cursor has more
// behind it, so it cannot make an incomplete history whole.
const HistoryCase kHistoryCases[] = {
    {"TheFeedsEnd", std::nullopt, true},
    {"APageWithMoreToCome", "c2", false},
};

class HistoryTest : public RevocationSyncLoopTest, public ::testing::WithParamInterface<HistoryCase> {};

TEST_P(HistoryTest, OnlyThePageAtTheFeedsEndClosesAnIncompleteHistory) {
    tearLedger();
    serve({{"m", "2025-03-14T10:00:00Z"}}, GetParam().nextCursor);

    EXPECT_EQ(makeLoop()->drain(), revocationsDrained(1, 0));
    // The token exists while the history is incomplete, so its absence is what "closed" means
    // here.
    EXPECT_EQ(!ledger.revocationHistoryIncompleteToken(), GetParam().closes);
}

INSTANTIATE_TEST_SUITE_P(Pages, HistoryTest, ::testing::ValuesIn(kHistoryCases),
                         [](const auto& info) { return std::string(info.param.name); });

class FailedLedgerWriteTest : public RevocationSyncLoopTest,
                              public ::testing::WithParamInterface<HistoryCase> {};

TEST_P(FailedLedgerWriteTest, AFailedTombstoneWriteKeepsThePageForTheNextDrainButStillPurges) {
    // Permission bits do not hold back root, so the body is left to an unprivileged run when the
    // helper reports one.
    if (testing::reranUnprivileged()) {
        return;
    }
    const auto id = transcribed("m");
    // The ledger is torn before the cursor is stored, because tearing overwrites the whole file
    // and would take c1 with it.
    tearLedger();
    ledger.advanceFeedCursor("c1");
    serve({{"m", "2025-03-14T10:00:00Z"}}, GetParam().nextCursor);
    const auto loop = makeLoop();
    const auto state = ledger.fileURL().parent_path();
    // Without write permission on the folder no new file can be created in it or renamed into
    // place. The recordings live in another folder, so purging still works.
    std::filesystem::permissions(state,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);

    // The outcome is kept in a variable so that the folder is writable again before the ledger is
    // examined.
    const auto failed = loop->drain();
    std::filesystem::permissions(state, std::filesystem::perms::owner_all);
    // Nothing was marked, yet one transcript is gone: the purge also acts on a revocation from the
    // page that could not be written to the ledger.
    EXPECT_EQ(failed, revocationsDrained(0, 1));
    EXPECT_EQ(log.count("revocation ledger write failed: <private>"), 1);
    // After a failed tombstone the cursor write is not even tried. Moving on to c2 would skip a
    // page whose revocation is not recorded.
    EXPECT_EQ(log.countContaining("feed cursor write failed"), 0);
    EXPECT_FALSE(ledger.revocationInstant("m"));
    EXPECT_EQ(ledger.feedCursor(), "c1");
    EXPECT_TRUE(ledger.revocationHistoryIncompleteToken());
    EXPECT_EQ(store->item(id).transcriptEncryptedBytes, 0);
    EXPECT_EQ(noticesSoFar(), (std::vector<Notice>{{"m", std::nullopt}}));

    // The same page is applied in full this time. Purged is 0 because the first drain already
    // removed the transcript; only now may the cursor move and the history close.
    EXPECT_EQ(loop->drain(), revocationsDrained(1, 0));
    EXPECT_EQ(ledger.revocationInstant("m"), instantAt("2025-03-14T10:00:00Z"));
    // At the feed's end there is no new cursor to store, so c1 remains.
    EXPECT_EQ(ledger.feedCursor(), GetParam().nextCursor.value_or("c1"));
    EXPECT_EQ(!ledger.revocationHistoryIncompleteToken(), GetParam().closes);
}

INSTANTIATE_TEST_SUITE_P(Pages, FailedLedgerWriteTest, ::testing::ValuesIn(kHistoryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Purge ----

TEST_F(RevocationSyncLoopTest, ATombstonedMeetingLosesItsTranscriptButKeepsItsAudio) {
    const auto id = transcribed("m", "Weekly sync");
    const auto audio = disk.file(id, "me.aenc");
    // Taken before the drain, so that the comparison afterwards proves the audio's content
    // unchanged and not merely its presence.
    const auto audioDigest = sha256Of(audio);
    serve({{"m", "2025-03-14T10:00:00Z"}});

    EXPECT_EQ(makeLoop()->drain(), revocationsDrained(1, 1));
    EXPECT_FALSE(std::filesystem::exists(transcriptFile(id)));
    EXPECT_EQ(store->item(id).transcriptEncryptedBytes, 0);
    EXPECT_EQ(sha256Of(audio), audioDigest);
    // ASSERT rather than EXPECT, because at(0) on the next line needs a notice to exist.
    ASSERT_EQ(noticesSoFar(), (std::vector<Notice>{{"m", "Weekly sync"}}));
    EXPECT_EQ(noticesSoFar().at(0).notificationIdentifier(), "orvik.revocation.m");
    EXPECT_EQ(log.count("purged cold-stored transcript for tombstoned meeting <private>"), 1);
}

TEST_F(RevocationSyncLoopTest, TwoRecordingsOfOneTombstonedMeetingGiveTwoNoticesWithOneIdentifier) {
    transcribed("m");
    transcribed("m");
    // The tombstone is in the ledger before the drain and the page is empty, so nothing is marked.
    // Purged is 2 because it counts recordings, not meetings.
    ledger.markSuperseded("m", instantAt("2025-03-14T10:00:00Z"));
    serve({});

    EXPECT_EQ(makeLoop()->drain(), revocationsDrained(0, 2));
    EXPECT_EQ(noticesSoFar(), (std::vector<Notice>(2, Notice{"m", std::nullopt})));
}

TEST_F(RevocationSyncLoopTest, AnAuthorizationAssertedAfterTheTombstoneKeepsItsTranscript) {
    const auto id = transcribed("m");
    ledger.markSuperseded("m", instantAt("2025-03-14T10:00:00.000Z"));
    // One millisecond decides: .001 is later than the tombstone at .000, so the meeting counts as
    // authorized again and its transcript stays.
    authorize("m", "2025-03-14T10:00:00.001Z");
    serve({});

    EXPECT_EQ(makeLoop()->drain(), revocationsDrained(0, 0));
    EXPECT_TRUE(std::filesystem::exists(transcriptFile(id)));
    EXPECT_TRUE(noticesSoFar().empty());
}

TEST_F(RevocationSyncLoopTest, ARecordingWithoutATranscriptIsNotLookedAt) {
    const auto id = recording("m", "srv-m");
    ledger.markSuperseded("m", instantAt("2025-03-14T10:00:00Z"));
    // An unchanged inode on meta.json shows that the recording was not rewritten, even though its
    // meeting is tombstoned.
    const auto metaBefore = testing::inodeOf(disk.file(id, "meta.json"));
    serve({});

    EXPECT_EQ(makeLoop()->drain(), revocationsDrained(0, 0));
    EXPECT_EQ(testing::inodeOf(disk.file(id, "meta.json")), metaBefore);
    EXPECT_TRUE(noticesSoFar().empty());
}

// A missing revokedAt differs from an unreadable one: it spoils the whole page. The cursor c2 is
// not stored, and even the purge due for m, tombstoned beforehand, does not happen in this drain.
TEST_F(RevocationSyncLoopTest, AnUnreadablePageWritesNothingAndPurgesNothing) {
    const auto id = transcribed("m");
    ledger.markSuperseded("m", instantAt("2025-03-14T10:00:00Z"));
    server.respond("GET", kRevocationsPath, [](const auto&) {
        return LoopbackAnswer::json(200, R"({"revocations":[{"meetingExternalId":"n"}],"nextCursor":"c2"})");
    });

    EXPECT_EQ(makeLoop()->drain(), RevocationOutcome::transient("unreadable revocations page"));
    EXPECT_TRUE(std::filesystem::exists(transcriptFile(id)));
    EXPECT_FALSE(ledger.feedCursor());
    EXPECT_FALSE(ledger.revocationInstant("n"));
}

// ---- One drain at a time ----

TEST_F(RevocationSyncLoopTest, ADrainAfterShutDownMakesNoRequest) {
    const auto loop = makeLoop();
    loop->shutDown();

    EXPECT_EQ(loop->drain(), RevocationOutcome::shutDown());
    EXPECT_EQ(gets(), 0u);
}

TEST_F(RevocationSyncLoopTest, ASecondDrainWhileTheFirstIsWaitingForItsPageIsTurnedAway) {
    const auto loop = makeLoop();
    // The helper returns the later drain's outcome first. One request for two drains shows that
    // the second was turned away before it reached the server.
    const auto [second, first] = overlappingDrains(*loop, kRevocationsPath, R"({"revocations":[]})");

    EXPECT_EQ(second, RevocationOutcome::alreadyDraining());
    EXPECT_EQ(first, revocationsDrained(0, 0));
    EXPECT_EQ(gets(), 1u);
}

}  // namespace
}  // namespace ruzovired
