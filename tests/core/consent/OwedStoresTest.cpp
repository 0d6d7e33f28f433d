/*
 * Checks three file-backed stores of owed requests, for adhoc meetings, revocations and discard
 * marks, by what they return, what they log and what they leave on disk. A store built before its
 * file exists still sees what is written there later, so a test can prepare state through the
 * methods or by writing JSON straight to the path from the class's `url`. Callers pass the time
 * in, which lets the ageing and ordering tests run without waiting. A parameterised fixture near
 * the end runs the same three failure tests over a table of damaged files for the three kinds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "common/LogCapture.h"
#include "common/TempDir.h"
#include "common/TextFiles.h"
#include "consent/AdhocOwedStore.h"
#include "consent/DiscardMarkOwedStore.h"
#include "consent/RevocationOwedStore.h"
#include "support/Counter.h"
#include "support/FileError.h"
#include "support/StrictJson.h"

namespace ruzovired {
namespace {

using testing::modeOf;
using testing::readText;
using testing::TempDir;
using testing::writeText;
using Instant = std::chrono::system_clock::time_point;
namespace fs = std::filesystem;
using std::chrono::seconds;

// The parse result is dereferenced without a check, so the text has to be a date that `parseDate`
// accepts. It is meant for literals only.
Instant date(std::string_view text) {
    return *strictjson::parseDate(text);
}

// A whole second, so that it survives the trip through the files, whose dates carry no fraction.
// Tests can therefore compare values read back with `t0` plus some seconds by plain equality.
const Instant t0 = date("2025-03-14T09:26:53Z");

// Every test gets its own state folder, one level below a fresh temporary folder so that the
// stores must create it, and sees what the stores logged.
class OwedStoresTest : public ::testing::Test {
  protected:
    std::vector<std::string> logged(std::string_view category) const { return log.messagesIn(category); }

    TempDir dir;
    // The order of these members matters: `root` is built from `dir`, and the three stores from
    // `root`. Destruction runs the other way, so the temporary folder outlives the stores.
    fs::path root = dir / "state";
    AdhocOwedStore adhoc{AdhocOwedStore::url(root)};
    RevocationOwedStore revocations{RevocationOwedStore::url(root)};
    DiscardMarkOwedStore marks{DiscardMarkOwedStore::url(root)};
    testing::LogCapture log;
};

TEST_F(OwedStoresTest, WithoutAFileEverythingReadsEmptyAndNothingThatFindsNothingCreatesIt) {
    EXPECT_TRUE(adhoc.all().empty());
    EXPECT_TRUE(adhoc.pendingClassifications().empty());
    EXPECT_FALSE(adhoc.record("adhoc-a"));
    EXPECT_FALSE(adhoc.classification("adhoc-a"));
    EXPECT_TRUE(revocations.all().empty());
    EXPECT_FALSE(revocations.record("m"));
    EXPECT_TRUE(marks.all().empty());
    EXPECT_FALSE(marks.record("m"));

    // Each of these calls names an entry that does not exist. They have to return quietly and
    // write nothing, and because the state folder itself is created on demand, its absence below
    // proves that no write was attempted.
    adhoc.settle("adhoc-a", AdhocOwedAction::close, t0);
    adhoc.reschedule("adhoc-a", AdhocOwedAction::close, 1, t0, t0);
    adhoc.remove("adhoc-a", t0);
    adhoc.rescheduleClassification("adhoc-a", 1, 1, t0, t0);
    adhoc.markClassificationSynced("adhoc-a", 1, t0);
    adhoc.dropClassification("adhoc-a", 1, t0);
    EXPECT_FALSE(adhoc.reoweClassification("adhoc-a", 1, t0));
    revocations.reschedule("m", 1, t0);
    revocations.settle("m");
    marks.reschedule("m", 1, t0);
    marks.settle("m");
    EXPECT_FALSE(fs::exists(root));

    adhoc.deleteAll();
    revocations.deleteAll();
    marks.deleteAll();
    // A missing file is the normal first state, so reading, changing or deleting it must not be
    // reported as a file that failed to read.
    EXPECT_TRUE(logged("adhoc-owed").empty());
}

TEST_F(OwedStoresTest, TheFirstRecordCreatesAPrivateFileWithWholeSecondDates) {
    // The extra 750 milliseconds are there to be lost: both dates come out in the file as
    // 09:26:53, cut down to the second rather than rounded up to 09:26:54.
    adhoc.record("adhoc-a", AdhocOwedAction::close, t0 + std::chrono::milliseconds(750));

    const auto file = AdhocOwedStore::url(root);
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(
        readText(file),
        R"({"records":{"adhoc-a":{"externalId":"adhoc-a","action":"close","attempts":0,)"
        R"("notBefore":"2025-03-14T09:26:53Z","writtenAt":"2025-03-14T09:26:53Z"}},"classifications":{}})");

    // The record as it stood in memory still has its fraction and so differs from the one read
    // back. Code that compares a record it built with one from the store must use whole seconds,
    // or the two never match.
    const AdhocOwedRecord built{"adhoc-a", AdhocOwedAction::close, 0, t0 + std::chrono::milliseconds(750),
                                t0 + std::chrono::milliseconds(750)};
    const auto read = adhoc.record("adhoc-a");
    ASSERT_TRUE(read);
    EXPECT_NE(*read, built);
    EXPECT_EQ(*read, (AdhocOwedRecord{"adhoc-a", AdhocOwedAction::close, 0, t0, t0}));
}

// Each case owes `first` at `t0`, reschedules it to 3 attempts at `later`, then records `second`
// at `later`. Only close followed by cancel starts afresh, with 0 attempts and both dates at
// 09:27:53. In the other three the stored record stays whole: 3 attempts, `notBefore` at `later`
// and `writtenAt` still at `t0`, so a repeated request cannot reset the back-off.
TEST_F(OwedStoresTest, ACancelReplacesAnOwedCloseButNothingElseReplacesAnOwedRetirement) {
    struct Case {
        AdhocOwedAction first;
        AdhocOwedAction second;
        AdhocOwedRecord expected;
    };
    const Instant later = t0 + seconds(60);
    for (const Case& c : {
             Case{AdhocOwedAction::close,
                  AdhocOwedAction::cancel,
                  {"m", AdhocOwedAction::cancel, 0, later, later}},
             Case{AdhocOwedAction::cancel,
                  AdhocOwedAction::close,
                  {"m", AdhocOwedAction::cancel, 3, later, t0}},
             Case{
                 AdhocOwedAction::close, AdhocOwedAction::close, {"m", AdhocOwedAction::close, 3, later, t0}},
             Case{AdhocOwedAction::cancel,
                  AdhocOwedAction::cancel,
                  {"m", AdhocOwedAction::cancel, 3, later, t0}},
         }) {
        // All cases share the id "m", and an owed cancel is not replaced by a close, so a cancel
        // left from the case before would spoil the next one.
        adhoc.deleteAll();
        adhoc.record("m", c.first, t0);
        // The reschedule names `c.first` because the store ignores a call whose action is not the
        // stored one. The 3 attempts and the later date make a kept record distinguishable from a
        // new one.
        adhoc.reschedule("m", c.first, 3, later, t0);
        adhoc.record("m", c.second, later);
        EXPECT_EQ(adhoc.all(), std::vector<AdhocOwedRecord>{c.expected});
    }
}

TEST_F(OwedStoresTest, SettleAndRescheduleActOnlyOnTheStoredAction) {
    adhoc.record("m", AdhocOwedAction::close, t0);
    adhoc.record("m", AdhocOwedAction::cancel, t0);
    const auto before = readText(AdhocOwedStore::url(root));

    // The cancel has replaced the close by now, so these two calls stand for a close request whose
    // outcome arrives late. They must not touch the cancel; comparing the file's text shows that
    // neither attempts nor dates moved.
    adhoc.reschedule("m", AdhocOwedAction::close, 5, t0 + seconds(99), t0);
    adhoc.settle("m", AdhocOwedAction::close, t0);
    EXPECT_EQ(readText(AdhocOwedStore::url(root)), before);

    adhoc.settle("m", AdhocOwedAction::cancel, t0);
    EXPECT_FALSE(adhoc.record("m"));
    adhoc.record("n", AdhocOwedAction::cancel, t0);
    // Unlike `settle`, `remove` takes no action, so it deletes the entry whatever is owed under
    // that id.
    adhoc.remove("n", t0);
    EXPECT_TRUE(adhoc.all().empty());
}

TEST_F(OwedStoresTest, ListsComeOldestFirst) {
    // The ids are chosen so that the expected order b, c, a (1, 2 and 3 seconds) matches neither
    // the order of recording, c, a, b, nor the alphabetical one, a, b, c.
    adhoc.record("c", AdhocOwedAction::close, t0 + seconds(2));
    adhoc.record("a", AdhocOwedAction::close, t0 + seconds(3));
    adhoc.record("b", AdhocOwedAction::close, t0 + seconds(1));
    std::vector<std::string> ids;
    for (const auto& record : adhoc.all()) {
        ids.push_back(record.externalId);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "c", "a"}));

    revocations.record("y", {}, t0 + seconds(5));
    revocations.record("x", {}, t0 + seconds(4));
    EXPECT_EQ(revocations.all().front().externalId, "x");
}

// A classification gets a new revision at every recording, and an outcome counts only for the
// revision it names. Once synced, the entry leaves the pending list but stays readable, so the
// next recording can continue from its number.
TEST_F(OwedStoresTest, RevisionsCountUpAndASyncedOneStaysRememberedAsTheBase) {
    for (std::int64_t expected = 1; expected <= 3; ++expected) {
        EXPECT_EQ(adhoc.recordClassification("m", "Title", AdhocMeetingType::deal, "deal-1", t0), expected);
    }
    // Revision 3 is stored, so news that revision 2 arrived must not mark it as synced; the newer
    // content would then never be sent.
    adhoc.markClassificationSynced("m", 2, t0);
    EXPECT_FALSE(adhoc.classification("m")->synced);

    adhoc.markClassificationSynced("m", 3, t0);
    EXPECT_TRUE(adhoc.pendingClassifications().empty());
    const auto stored = adhoc.classification("m");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->revision, 3);
    EXPECT_TRUE(stored->synced);
    EXPECT_EQ(stored->title, "Title");
    EXPECT_EQ(stored->dealId, "deal-1");

    const auto before = readText(AdhocOwedStore::url(root));
    // A synced entry has nothing left to send, so rescheduling it is ignored even though the
    // revision matches.
    adhoc.rescheduleClassification("m", 3, 4, t0 + seconds(60), t0);
    EXPECT_EQ(readText(AdhocOwedStore::url(root)), before);

    // Recording over a synced entry makes it pending again at 3 + 1 = 4. The new content replaces
    // the old entirely: the absent title clears "Title" instead of keeping it.
    EXPECT_EQ(
        adhoc.recordClassification("m", std::nullopt, AdhocMeetingType::internalMeeting, std::nullopt, t0),
        4);
    const auto pending = adhoc.pendingClassifications();
    ASSERT_EQ(pending.size(), 1U);
    EXPECT_EQ(pending[0].revision, 4);
    EXPECT_EQ(pending[0].title, std::nullopt);
    EXPECT_EQ(pending[0].type, AdhocMeetingType::internalMeeting);
}

TEST_F(OwedStoresTest, ARevisionBeyondUseIsSkippedAndRevisionsSaturateAtTheCounterLimit) {
    fs::create_directories(root);
    // The file has neither "records" nor "classifications", yet its revisions are still used. The
    // value for "m" is the largest signed 64-bit number, to which 1 cannot be added without
    // overflow; the one for "n" is the highest usable revision.
    writeText(AdhocOwedStore::url(root), R"({"lastRevisions":{"m":9223372036854775807,"n":1000000000}})");
    EXPECT_EQ(
        adhoc.recordClassification("m", std::nullopt, AdhocMeetingType::internalMeeting, std::nullopt, t0),
        1);
    // At the limit the revision stops growing, so both recordings return the same number, and
    // `reoweClassification` below still matches on it. From there on, successive contents can no
    // longer be told apart by revision.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(adhoc.recordClassification("n", std::nullopt, AdhocMeetingType::internalMeeting,
                                             std::nullopt, t0),
                  kCounterLimit);
    }
    EXPECT_EQ(adhoc.reoweClassification("n", kCounterLimit, t0), kCounterLimit);
}

TEST_F(OwedStoresTest, AClassificationIsWrittenWithTheWireTypeAndWithoutAbsentFields) {
    // `internalMeeting` is written as "internal", and the missing title and deal are left out, not
    // written as null. The search covers just this entry, leaving the rest of the file open.
    adhoc.recordClassification("m", std::nullopt, AdhocMeetingType::internalMeeting, std::nullopt, t0);
    const auto text = readText(AdhocOwedStore::url(root));
    EXPECT_NE(
        text.find(R"("m":{"externalId":"m","revision":1,"type":"internal","attempts":0,)"
                  R"("notBefore":"2025-03-14T09:26:53Z","writtenAt":"2025-03-14T09:26:53Z","synced":false})"),
        std::string::npos)
        << text;
}

TEST_F(OwedStoresTest, OnlyTheStoredRevisionIsRescheduledSyncedOrDropped) {
    adhoc.recordClassification("m", std::nullopt, AdhocMeetingType::adhoc, std::nullopt, t0);
    adhoc.recordClassification("m", std::nullopt, AdhocMeetingType::adhoc, std::nullopt, t0);
    // Two recordings have left revision 2 stored. Both calls for revision 1 are ignored, which one
    // check shows: the entry still exists, so it was not dropped, and its attempts are still 0, so
    // it was not rescheduled.
    adhoc.rescheduleClassification("m", 1, 7, t0 + seconds(30), t0);
    adhoc.dropClassification("m", 1, t0);
    EXPECT_EQ(adhoc.classification("m")->attempts, 0);

    adhoc.rescheduleClassification("m", 2, 7, t0 + seconds(30), t0);
    EXPECT_EQ(adhoc.classification("m")->attempts, 7);
    EXPECT_EQ(adhoc.classification("m")->notBefore, t0 + seconds(30));

    adhoc.dropClassification("m", 2, t0);
    EXPECT_FALSE(adhoc.classification("m"));
    // Revisions never go backwards, even once the entry is gone.
    EXPECT_EQ(adhoc.recordClassification("m", std::nullopt, AdhocMeetingType::adhoc, std::nullopt, t0), 3);
}

TEST_F(OwedStoresTest, SyncedClassificationsOlderThanThirtyDaysArePrunedByAnyWrite) {
    // At `now`, "exactly" is as old as the limit and is kept, while "older" is one second past it
    // and goes. "owed" is older still but has not been synced, so age does not matter. "future"
    // has a date after `now`, as when the clock is set back, and must not count as old.
    const Instant now = t0 + AdhocOwedStore::syncedClassificationTTL;
    adhoc.recordClassification("exactly", std::nullopt, AdhocMeetingType::adhoc, std::nullopt, t0);
    adhoc.recordClassification("older", std::nullopt, AdhocMeetingType::adhoc, std::nullopt, t0 - seconds(1));
    adhoc.recordClassification("owed", std::nullopt, AdhocMeetingType::adhoc, std::nullopt, t0 - seconds(9));
    adhoc.recordClassification("future", std::nullopt, AdhocMeetingType::adhoc, std::nullopt,
                               now + seconds(9));
    // All three are marked at the same moment, so the later difference between "exactly" and
    // "older" comes from when they were recorded, not from when they synced. Marking is itself a
    // write, but at `t0` nothing is old enough to prune.
    for (const auto* id : {"exactly", "older", "future"}) {
        adhoc.markClassificationSynced(id, 1, t0);
    }
    EXPECT_TRUE(adhoc.classification("older"));

    // Pruning uses the time given to the write, and a write to the retirements is enough to
    // trigger it for the classifications in the same file.
    adhoc.record("retirement", AdhocOwedAction::close, now);
    EXPECT_TRUE(adhoc.classification("exactly"));
    EXPECT_FALSE(adhoc.classification("older"));
    EXPECT_TRUE(adhoc.classification("owed"));
    EXPECT_TRUE(adhoc.classification("future"));
    // The pruned entry had revision 1, and the next recording gets 2, so pruning must leave the
    // last revision behind.
    EXPECT_EQ(adhoc.recordClassification("older", std::nullopt, AdhocMeetingType::adhoc, std::nullopt, now),
              2);
}

TEST_F(OwedStoresTest, OnlyTheTwoHundredMostRecentSyncedClassificationsAreKept) {
    std::string classifications;
    // Written directly, since 201 entries recorded through the store would be pruned on the way.
    // Dates fall as the number rises: m0 is at `t0` + 200 seconds and m200 at `t0` itself. All are
    // synced at revision 5.
    for (int i = 0; i < 201; ++i) {
        const auto id = "m" + std::to_string(i);
        const auto written = strictjson::formatDate(t0 + seconds(200 - i));
        classifications += (i == 0 ? "\"" : ",\"") + id + R"(":{"externalId":")" + id +
                           R"(","revision":5,"type":"adhoc","attempts":0,"notBefore":")" + written +
                           R"(","writtenAt":")" + written + R"(","synced":true})";
    }
    fs::create_directories(root);
    writeText(AdhocOwedStore::url(root), R"({"records":{},"classifications":{)" + classifications + "}}");
    // Reading alone does not prune; all 201 entries are visible until something is written.
    EXPECT_TRUE(adhoc.classification("m200"));

    // At 300 seconds the entries are far too young for the age limit, so only the count limit can
    // remove one. With 201 synced entries the single oldest has to go.
    adhoc.record("retirement", AdhocOwedAction::close, t0 + seconds(300));
    // m200 was written first.
    EXPECT_FALSE(adhoc.classification("m200"));
    EXPECT_TRUE(adhoc.classification("m199"));
    EXPECT_TRUE(adhoc.classification("m0"));
    // The file held no "lastRevisions", so the 5 that leads to 6 here can only come from the
    // pruned entry. Pruning by count has to save that number before it discards the entry.
    EXPECT_EQ(adhoc.recordClassification("m200", std::nullopt, AdhocMeetingType::adhoc, std::nullopt, t0), 6);
}

TEST_F(OwedStoresTest, AStaleRevisionIsOwedAgainAtTheNextRevisionKeepingItsContent) {
    adhoc.recordClassification("m", "T", AdhocMeetingType::deal, "d", t0);
    adhoc.recordClassification("m", "T2", AdhocMeetingType::deal, "d2", t0 + seconds(1));
    // Gives the entry attempts and a far-off date, so that the reset done by `reoweClassification`
    // becomes visible.
    adhoc.rescheduleClassification("m", 2, 3, t0 + seconds(500), t0);

    // Only the stored revision can be owed again. Revision 1 has been overtaken by 2, so the call
    // returns nothing and leaves the entry alone.
    EXPECT_FALSE(adhoc.reoweClassification("m", 1, t0 + seconds(9)));
    EXPECT_EQ(adhoc.classification("m")->revision, 2);

    EXPECT_EQ(adhoc.reoweClassification("m", 2, t0 + seconds(9)), 3);
    // The content is still that of revision 2, and so is `writtenAt`, one second after `t0`. What
    // changes is the revision, 2 + 1 = 3, the attempts, back to 0, and `notBefore`, which becomes
    // the time of the call and so makes the entry due at once instead of at 500 seconds.
    AdhocOwedClassification expected;
    expected.externalId = "m";
    expected.revision = 3;
    expected.title = "T2";
    expected.type = AdhocMeetingType::deal;
    expected.dealId = "d2";
    expected.attempts = 0;
    expected.notBefore = t0 + seconds(9);
    expected.writtenAt = t0 + seconds(1);
    EXPECT_EQ(adhoc.classification("m"), expected);
    EXPECT_EQ(adhoc.recordClassification("m", std::nullopt, AdhocMeetingType::adhoc, std::nullopt, t0), 4);
}

TEST_F(OwedStoresTest, AnOwedRevocationKeepsItsFirstOwner) {
    const PairingIdentity first{"user-1", "org-1"};
    revocations.record("m", first, t0);
    // The second recording is dropped whole: owner, dates and attempts stay those of the first.
    // The revocation must keep naming the identity it was first owed for, even if another one is
    // paired by the time it is recorded again.
    revocations.record("m", PairingIdentity{"user-2", "org-2"}, t0 + seconds(5));
    const RevocationOwedRecord expected("m", 0, t0, t0, first);
    EXPECT_EQ(revocations.record("m"), expected);
    EXPECT_EQ(revocations.record("m")->owner(), first);

    revocations.reschedule("m", 2, t0 + seconds(40));
    EXPECT_EQ(revocations.record("m")->attempts, 2);
    EXPECT_EQ(revocations.record("m")->notBefore, t0 + seconds(40));
    revocations.settle("m");
    EXPECT_FALSE(revocations.record("m"));
    EXPECT_EQ(modeOf(RevocationOwedStore::url(root)), 0600);
}

TEST_F(OwedStoresTest, AnOwnerWithoutIdsIsWrittenWithoutThem) {
    // An unknown owner adds no members to the entry, neither null nor empty ones, and an entry
    // without them reads back as the unknown owner.
    revocations.record("m", PairingIdentity::unknown(), t0);
    EXPECT_EQ(readText(RevocationOwedStore::url(root)),
              R"({"records":{"m":{"externalId":"m","attempts":0,"notBefore":"2025-03-14T09:26:53Z",)"
              R"("writtenAt":"2025-03-14T09:26:53Z"}}})");
    EXPECT_EQ(revocations.record("m")->owner(), PairingIdentity::unknown());
}

TEST_F(OwedStoresTest, ASecondDiscardMarkReturnsTheFirstAndLeavesTheFileUntouched) {
    const auto firstId = *Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    const PairingIdentity firstOwner{"user-1", "org-1"};
    // The first call returns the mark as it was built, still with its 300 milliseconds, although
    // the file keeps only the second. The id is given in lower case here and appears in capitals
    // in the file.
    const auto first = marks.record("m", firstOwner, t0 + std::chrono::milliseconds(300), firstId);
    EXPECT_EQ(first.discardId, firstId);
    EXPECT_EQ(first.discardedAt, t0 + std::chrono::milliseconds(300));

    const auto file = DiscardMarkOwedStore::url(root);
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(readText(file),
              R"({"records":{"m":{"externalId":"m","discardId":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",)"
              R"("discardedAt":"2025-03-14T09:26:53Z","attempts":0,"notBefore":"2025-03-14T09:26:53Z",)"
              R"("writtenAt":"2025-03-14T09:26:53Z","ownerUserId":"user-1","orgId":"org-1"}}})");
    // `inode` holds the permissions, while the inode number is in `before`. The number reveals a
    // rewrite that the text would hide: a file replaced by an identical one has the same bytes but
    // another inode.
    const auto inode = fs::status(file).permissions();
    const auto before = testing::inodeOf(file);

    // Owner, time and id of the second call are all ignored. The result is read from the file, so
    // its dates are plain `t0`, unlike the `first` returned above. Keeping the first `discardId`
    // means one discard is known by one id however often it is marked.
    const auto second =
        marks.record("m", PairingIdentity{"user-2", std::nullopt}, t0 + seconds(60), Uuid::random());
    EXPECT_EQ(second, DiscardMarkOwedRecord("m", firstId, t0, 0, t0, t0, firstOwner));
    EXPECT_EQ(testing::inodeOf(file), before);
    EXPECT_EQ(fs::status(file).permissions(), inode);

    marks.reschedule("m", 1, t0 + seconds(7));
    EXPECT_EQ(marks.all().at(0).attempts, 1);
    marks.settle("m");
    EXPECT_TRUE(marks.all().empty());
}

TEST_F(OwedStoresTest, DeleteAllRemovesEachFileAndToleratesAnAbsentOne) {
    adhoc.record("m", AdhocOwedAction::close, t0);
    revocations.record("m", {}, t0);
    marks.record("m", {}, t0, Uuid::random());
    adhoc.deleteAll();
    revocations.deleteAll();
    marks.deleteAll();
    // The folder itself stays but must be empty, so a store may not leave any helper file of its
    // own beside the data once everything is deleted.
    EXPECT_TRUE(fs::is_empty(root));
    adhoc.deleteAll();
}

TEST_F(OwedStoresTest, AFailedWriteFailsTheOperationAndLeavesNothingBehind) {
    // A regular file in the middle of the path makes creating the folder fail for any user. Taking
    // away permissions instead would not stop a test run as root.
    writeText(dir / "blocker", "a file where the folder should be");
    // The store can be const although `record` changes what is owed, because that state lives in
    // the file and not in the object.
    const AdhocOwedStore blocked(AdhocOwedStore::url(dir / "blocker" / "state"));
    EXPECT_THROW(blocked.record("m", AdhocOwedAction::close, t0), FileError);
    EXPECT_THROW(blocked.recordClassification("m", std::nullopt, AdhocMeetingType::adhoc, std::nullopt, t0),
                 FileError);
    EXPECT_EQ(readText(dir / "blocker"), "a file where the folder should be");
}

TEST_F(OwedStoresTest, AnAdhocFileWithoutClassificationsOrWithUnknownKeysReadsNormally) {
    fs::create_directories(root);
    // Unknown keys occur at both levels, "extra" inside the record and "future" beside "records".
    // They are skipped without a log line, so a file with additional members is not mistaken for a
    // damaged one.
    writeText(
        AdhocOwedStore::url(root),
        R"({"records":{"m":{"externalId":"m","action":"cancel","attempts":2,)"
        R"("notBefore":"2025-03-14T09:26:53Z","writtenAt":"2025-03-14T09:26:53Z","extra":1}},"future":[]})");
    EXPECT_EQ(adhoc.all(), (std::vector<AdhocOwedRecord>{{"m", AdhocOwedAction::cancel, 2, t0, t0}}));
    EXPECT_TRUE(adhoc.pendingClassifications().empty());
    EXPECT_TRUE(logged("adhoc-owed").empty());
}

// The same failure cases for each of the three files.
struct BadFileCase {
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores and requires each name to be unique.
    std::string name;
    // Used both to pick the captured messages and as the prefix that those messages are expected
    // to start with.
    std::string category;
    fs::path (*url)(const fs::path&);
    // A file holding a good entry "good" and a bad entry "bad".
    std::string withBadEntry;
    // Owes something for "new" (a changing operation that writes).
    std::function<void(const fs::path& file)> owe;
    // The external ids the store lists.
    std::function<std::vector<std::string>(const fs::path& file)> ids;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const BadFileCase& badFile, std::ostream* out) {
    *out << badFile.name;
}

// Builds a new store for each call, so the ids come from the disk and not from an earlier object.
// They are sorted because "good" and "new" both carry the date `t0`, which leaves their order by
// age undecided.
template <class Store>
std::vector<std::string> idsOf(const fs::path& file) {
    std::vector<std::string> ids;
    for (const auto& record : Store(file).all()) {
        ids.push_back(record.externalId);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Both dates equal `t0`. This string has to stay above `kGoodRetirement`, because variables at
// this level are initialised from top to bottom and the next one copies it.
const std::string kDates = R"("notBefore":"2025-03-14T09:26:53Z","writtenAt":"2025-03-14T09:26:53Z")";
// Ends right after the good entry, with both "records" and the outer object still open. Whatever
// is appended has to close them.
const std::string kGoodRetirement =
    R"({"records":{"good":{"externalId":"good","action":"close","attempts":0,)" + kDates + "}";

// An adhoc file holding a good retirement and what `rest` adds: more records, or "}" closing the
// records and other members.
BadFileCase adhocCase(std::string name, const std::string& rest) {
    // The "}" added here closes the outer object only, so `rest` must close "records" itself. For
    // the last-revision case it does so with its leading "}", then adds the "lastRevisions"
    // member.
    return {std::move(name),
            "adhoc-owed",
            AdhocOwedStore::url,
            kGoodRetirement + rest + "}",
            [](const fs::path& file) { AdhocOwedStore(file).record("new", AdhocOwedAction::close, t0); },
            idsOf<AdhocOwedStore>};
}

// A revocation file holding a good record and the bad one with these attempts and dates.
BadFileCase revocationCase(std::string name, const std::string& badMembers) {
    // `badMembers` goes between the id and the closing braces, so it must hold complete members
    // without a brace or a comma at its end.
    return {std::move(name),
            "revocation-owed",
            RevocationOwedStore::url,
            R"({"records":{"good":{"externalId":"good","attempts":0,)" + kDates +
                R"(},"bad":{"externalId":"bad",)" + badMembers + "}}}",
            [](const fs::path& file) { RevocationOwedStore(file).record("new", {}, t0); },
            idsOf<RevocationOwedStore>};
}

// The tests look for the ids "good" and "bad", so a new case must use exactly those, and the good
// entry has to remain readable beside the bad one.
std::vector<BadFileCase> badFileCases() {
    // The last four cases show values that do not read: the action "retire", the type "external",
    // a date with a fraction of a second and an id that is no UUID. The year 2300 in an earlier
    // case is a well-formed date, but a signed 64-bit count of nanoseconds since 1970 ends in
    // 2262.
    return {
        adhocCase("AdhocRetirementAttemptsBeyondUse",
                  R"(,"bad":{"externalId":"bad","action":"retire","attempts":9223372036854775807,)" + kDates +
                      "}}"),
        adhocCase("AdhocRetirementNegativeAttempts",
                  R"(,"bad":{"externalId":"bad","action":"retire","attempts":-1,)" + kDates + "}}"),
        adhocCase("AdhocClassificationRevisionBeyondUse",
                  R"(},"classifications":{"bad":{"externalId":"bad","revision":1000000001,"type":"external",)"
                  R"("attempts":0,)" +
                      kDates + R"(,"synced":false}})"),
        adhocCase("AdhocLastRevisionBeyondUse", R"(},"lastRevisions":{"bad":9223372036854775807})"),
        revocationCase("RevocationAttemptsBeyondUse", R"("attempts":9223372036854775807,)" + kDates),
        revocationCase(
            "RevocationDateBeyondTheClock",
            R"("attempts":0,"notBefore":"2300-01-01T00:00:00Z","writtenAt":"2025-03-14T09:26:53Z")"),
        {"AdhocRetirement", "adhoc-owed", AdhocOwedStore::url,
         R"({"records":{"good":{"externalId":"good","action":"close","attempts":0,)" + kDates +
             R"(},"bad":{"externalId":"bad","action":"retire","attempts":0,)" + kDates + "}}}",
         [](const fs::path& file) { AdhocOwedStore(file).record("new", AdhocOwedAction::close, t0); },
         idsOf<AdhocOwedStore>},
        {"AdhocClassification", "adhoc-owed", AdhocOwedStore::url,
         R"({"records":{"good":{"externalId":"good","action":"close","attempts":0,)" + kDates +
             R"(}},"classifications":{"bad":{"externalId":"bad","revision":1,"type":"external","attempts":0,)" +
             kDates + R"(,"synced":false}}})",
         [](const fs::path& file) { AdhocOwedStore(file).record("new", AdhocOwedAction::close, t0); },
         idsOf<AdhocOwedStore>},
        {"Revocation", "revocation-owed", RevocationOwedStore::url,
         R"({"records":{"good":{"externalId":"good","attempts":0,)" + kDates +
             R"(},"bad":{"externalId":"bad","attempts":0,"notBefore":"2025-03-14T09:26:53.5Z",)"
             R"("writtenAt":"2025-03-14T09:26:53Z"}}})",
         [](const fs::path& file) { RevocationOwedStore(file).record("new", {}, t0); },
         idsOf<RevocationOwedStore>},
        {"DiscardMark", "discard-mark-owed", DiscardMarkOwedStore::url,
         R"({"records":{"good":{"externalId":"good","discardId":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",)"
         R"("discardedAt":"2025-03-14T09:26:53Z","attempts":0,)" +
             kDates +
             R"(},"bad":{"externalId":"bad","discardId":"not-a-uuid","discardedAt":"2025-03-14T09:26:53Z",)"
             R"("attempts":0,)" +
             kDates + "}}}",
         [](const fs::path& file) { DiscardMarkOwedStore(file).record("new", {}, t0, Uuid::random()); },
         idsOf<DiscardMarkOwedStore>},
    };
}

class OwedStoreBadFileTest : public OwedStoresTest, public ::testing::WithParamInterface<BadFileCase> {
  protected:
    // The folder is created here because these tests put the damaged file in place themselves,
    // before any store has written and so created it.
    void SetUp() override {
        OwedStoresTest::SetUp();
        fs::create_directories(root);
        file = GetParam().url(root);
    }
    fs::path file;
};

TEST_P(OwedStoreBadFileTest, ABadEntryIsSkippedByNameAndKeptInACopySetAsideAtTheNextWrite) {
    const auto& c = GetParam();
    writeText(file, c.withBadEntry);
    // Reading skips the bad entry and still returns the good one; a single damaged entry must not
    // hide the other requests.
    EXPECT_EQ(c.ids(file), (std::vector<std::string>{"good"}));
    const auto lines = logged(c.category);
    // An assertion that stops the test, since `lines[0]` would be out of range on an empty list.
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].starts_with(c.category + ": skipping the unreadable entry \"bad\" \u2014 "))
        << lines[0];

    // The write cannot carry the bad entry over, so the store first keeps the original. The copy
    // must equal the old file in full, good entry included, which lets the lost part be recovered
    // by hand.
    c.owe(file);
    EXPECT_EQ(c.ids(file), (std::vector<std::string>{"good", "new"}));
    const auto copy = file.filename().string() + ".unreadable";
    EXPECT_EQ(readText(file.string() + ".unreadable"), c.withBadEntry);
    EXPECT_EQ(logged(c.category).back(),
              c.category + ": set aside " + copy + ", which holds the entries that did not read");

    // The same id is owed again, now over a file that reads completely. A store that set the file
    // aside at any write would produce a second, numbered copy here.
    c.owe(file);
    EXPECT_FALSE(fs::exists(file.string() + ".unreadable.1")) << "the rewritten file holds no bad entry";
}

TEST_P(OwedStoreBadFileTest, AGarbledFileReadsEmptyAndIsSetAsideBeforeTheNextWrite) {
    const auto& c = GetParam();
    // Three ways to be wrong as a whole: text that breaks off, valid JSON that is not an object,
    // and an object whose "records" is a list. No entry can be rescued, so after the write the
    // file holds only "new".
    for (const std::string garbled : {"{\"records\":", "[]", R"({"records":[]})"}) {
        writeText(file, garbled);
        EXPECT_TRUE(c.ids(file).empty());
        c.owe(file);
        EXPECT_EQ(c.ids(file), (std::vector<std::string>{"new"}));
        EXPECT_EQ(readText(file.string() + ".unreadable"), garbled);
        // Clears the copy as well as the file, so the next text finds the plain ".unreadable" name
        // free again.
        fs::remove(file.string() + ".unreadable");
        fs::remove(file);
    }
    // The capture runs on through the loop, so this counts all rounds together: 3 texts with 2
    // messages each.
    EXPECT_EQ(logged(c.category).size(), 6U);
}

TEST_P(OwedStoreBadFileTest, AFileThatCannotBeReadAtAllIsSetAsideBeforeTheNextWrite) {
    const auto& c = GetParam();
    // A folder in place of the file cannot be read as one, whatever the user's rights. The inner
    // folder shows later that it was moved aside with its content, not deleted or replaced by an
    // empty copy.
    fs::create_directories(file / "inside");
    EXPECT_TRUE(c.ids(file).empty());
    c.owe(file);
    EXPECT_EQ(c.ids(file), (std::vector<std::string>{"new"}));
    EXPECT_TRUE(fs::is_directory(file.string() + ".unreadable/inside"));
}

// The table has 10 cases and the fixture 3 tests, which gives 30 tests, named after the case.
INSTANTIATE_TEST_SUITE_P(EachStore, OwedStoreBadFileTest, ::testing::ValuesIn(badFileCases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(OwedStoresTest, ARevocationFileWithoutRecordsReadsEmpty) {
    fs::create_directories(root);
    // Valid JSON without "records" still gives an empty list, but one message is logged, so the
    // missing member does not pass for an ordinary empty store.
    writeText(RevocationOwedStore::url(root), R"({"other":{}})");
    EXPECT_TRUE(revocations.all().empty());
    EXPECT_EQ(logged("revocation-owed").size(), 1U);
}

// Each thread has store objects of its own, so a lock kept inside one object would not protect the
// file. Reading, changing and writing back has to be one step across all instances, or a writer
// would overwrite what another just added.
TEST_F(OwedStoresTest, ConcurrentWritersThroughSeparateInstancesLoseNothing) {
    constexpr int kThreads = 4;
    constexpr int kEach = 5;
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            const AdhocOwedStore store(AdhocOwedStore::url(root));
            const RevocationOwedStore revocationStore(RevocationOwedStore::url(root));
            for (int i = 0; i < kEach; ++i) {
                const auto id = std::to_string(t) + "-" + std::to_string(i);
                store.record(id, AdhocOwedAction::close, t0);
                // All threads raise the same entry. If two of them read revision 7 and both wrote
                // 8, one step would be lost and the final number would fall short of 4 × 5 = 20.
                store.recordClassification("shared", std::nullopt, AdhocMeetingType::adhoc, std::nullopt, t0);
                revocationStore.record(id, {}, t0);
            }
        });
    }
    // Destroying a `std::jthread` joins it, so the checks below start only after the last writer
    // has finished.
    threads.clear();
    EXPECT_EQ(adhoc.all().size(), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_EQ(revocations.all().size(), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_EQ(adhoc.classification("shared")->revision, kThreads * kEach);
}

}  // namespace
}  // namespace ruzovired
