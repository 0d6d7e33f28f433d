/*
 * Exercises the authorization ledger against real files in a temporary folder, checking both the
 * store's answers and the exact text on disk. A saved record is compared with its meeting's
 * tombstone, the instant of the latest revocation, and this decides whether the record is usable
 * or superseded. When the ledger cannot be read, it is set aside under a quarantine name and
 * serving is refused until the caller hands back the current token to confirm that the revocation
 * history is complete again. Other tests cover failing and concurrent writes, and the last ones
 * check a record's attendee comparison and decoding without a store.
 */
#include "consent/AuthorizationStore.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/TempDir.h"
#include "common/TextFiles.h"
#include "meetings/MeetingTimestamp.h"
#include "meetings/RuzoviredMeeting.h"
#include "support/AtomicFile.h"
#include "support/FileError.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;
using Instant = AuthorizationStore::Instant;
using ServingRefusal = AuthorizationStore::ServingRefusal;
using testing::modeOf;

// The text must be a valid instant, because the parse result is dereferenced unchecked.
Instant ledgerAt(std::string_view text) {
    return *MeetingTimestamp::parse(text);
}

// The instant is 10:00:00.123 UTC. The fraction lets tests move within one stored millisecond
// (+900us) or just past it (+1ms).
const Instant kNoon = ledgerAt("2025-03-14T10:00:00.123Z");

// The optional fields stay empty and superseded keeps its default, so a test sets only what it is
// about.
RecordingAuthorization authorization(Instant assertedAt, std::string id = "auth-1") {
    RecordingAuthorization record;
    record.authorizationId = std::move(id);
    record.meetingId = "srv-meeting";
    record.assertedAt = assertedAt;
    record.expiresAt = assertedAt + 1h;
    return record;
}

class AuthorizationStoreTest : public ::testing::Test {
  protected:
    std::string fileText() const { return readFileIfExists(store.fileURL()).value_or("(absent)"); }
    void writeText(const std::string& text) const { testing::writeText(store.fileURL(), text); }

    testing::TempDir dir;
    AuthorizationStore store{dir / "authorizations.json"};
};

TEST_F(AuthorizationStoreTest, TheDefaultLedgerLivesInTheApplicationDataFolder) {
    const char* previous = std::getenv("XDG_DATA_HOME");
    // The value is copied because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    const auto file = AuthorizationStore::defaultFileURL();
    // The environment belongs to the whole process, so it is restored before the checks and later
    // tests see the old state.
    saved ? ::setenv("XDG_DATA_HOME", saved->c_str(), 1) : ::unsetenv("XDG_DATA_HOME");

    EXPECT_EQ(file, dir / "data" / "ai.brenvale.ruzovired" / "authorizations.json");
    // The test never creates this folder, so its presence shows that asking for the default
    // location does.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "data"));
}

// --- the file ---------------------------------------------------------------------------------------

TEST_F(AuthorizationStoreTest, NamesItsCompanionFilesAfterTheLedger) {
    // The temporary file sits in the ledger's own folder, thus on the same file system, which a
    // rename over the ledger requires.
    EXPECT_EQ(store.temporaryURL(), dir / ".authorizations.json.tmp");
    EXPECT_EQ(store.quarantineURL(), dir / "authorizations.json.unreadable");
    EXPECT_EQ(store.incompleteMarkerURL(), dir / "authorizations.json.incomplete");
}

TEST_F(AuthorizationStoreTest, WritesACompactPrivateFileWithMillisecondInstantsCutNotRounded) {
    // The extra 900 microseconds put both instants at .123900 and .123900 an hour later; the file
    // must show .123 for each, not .124.
    auto record = authorization(kNoon + 900us);
    record.disclosureTextVersion = 2;
    record.mintedByDeviceId = "dev-1";
    store.save(record, "meeting-1");
    // A meeting needs no record to get a tombstone: meeting-2 appears only under revocations.
    store.markSuperseded("meeting-2", ledgerAt("2025-03-14T09:00:00Z"));
    store.advanceFeedCursor("cursor-7");

    // The exact text fixes the key order and the absence of spaces. The empty attendeeSetHash has
    // no key at all.
    EXPECT_EQ(fileText(),
              R"({"authorizations":{"meeting-1":{"authorizationId":"auth-1","meetingId":"srv-meeting",)"
              R"("assertedAt":"2025-03-14T10:00:00.123Z","expiresAt":"2025-03-14T11:00:00.123Z",)"
              R"("superseded":false,"disclosureTextVersion":2,"mintedByDeviceId":"dev-1"}},)"
              R"("revocations":{"meeting-2":"2025-03-14T09:00:00.000Z"},"feedCursor":"cursor-7"})");
    EXPECT_EQ(modeOf(store.fileURL()), 0600U);
    EXPECT_FALSE(std::filesystem::exists(store.temporaryURL()));
    EXPECT_EQ(store.feedCursor(), "cursor-7");
}

TEST_F(AuthorizationStoreTest, ReadsRecordsWithOrWithoutFractionsAndOptionalFieldsAbsent) {
    // Several tolerances meet here: no superseded flag, an unknown field, no revocations and a
    // one-digit fraction, where .5 means 500 milliseconds. None of them counts as a damaged
    // ledger.
    writeText(
        R"({"authorizations":{"m":{"authorizationId":"a","meetingId":"s","assertedAt":"2025-03-14T10:00:00Z",)"
        R"("expiresAt":"2025-03-14T11:00:00.5Z","extra":1}}})");
    const auto record = store.record("m");
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->superseded);
    EXPECT_EQ(record->assertedAt, ledgerAt("2025-03-14T10:00:00Z"));
    EXPECT_EQ(record->expiresAt, ledgerAt("2025-03-14T11:00:00.500Z"));
    EXPECT_FALSE(record->disclosureTextVersion);
    EXPECT_FALSE(record->mintedByDeviceId);
    EXPECT_FALSE(record->attendeeSetHash);
    EXPECT_FALSE(store.revocationHistoryIncompleteToken());

    // Moving the cursor forces a rewrite of the whole file, which shows that absent fields stay
    // absent and are not written as null.
    store.advanceFeedCursor("c");
    EXPECT_EQ(fileText().find("disclosureTextVersion"), std::string::npos);
    EXPECT_EQ(fileText().find("mintedByDeviceId"), std::string::npos);
    EXPECT_EQ(fileText().find("attendeeSetHash"), std::string::npos);
}

TEST_F(AuthorizationStoreTest, ALegacyFlatFileIsReadAndRewrittenWithTheWrapper) {
    // In the flat form the meeting ids stand at the top level, without the "authorizations" key
    // around them.
    writeText(R"({"m":{"authorizationId":"a","meetingId":"s","assertedAt":"2025-03-14T10:00:00.000Z",)"
              R"("expiresAt":"2025-03-14T11:00:00.000Z","superseded":false}})");
    ASSERT_TRUE(store.usableAuthorization("m"));
    EXPECT_FALSE(store.feedCursor());

    store.advanceFeedCursor("c");
    EXPECT_EQ(
        fileText(),
        R"({"authorizations":{"m":{"authorizationId":"a","meetingId":"s","assertedAt":"2025-03-14T10:00:00.000Z",)"
        R"("expiresAt":"2025-03-14T11:00:00.000Z","superseded":false}},"revocations":{},"feedCursor":"c"})");
}

TEST_F(AuthorizationStoreTest, AnEmptyObjectIsAnEmptyLedgerWithoutATear) {
    // A valid object without any keys is distinct from an unreadable file: it stays in place and
    // refuses nothing.
    writeText("{}");
    EXPECT_FALSE(store.record("m"));
    EXPECT_FALSE(store.servingRefusal("m"));
    EXPECT_FALSE(store.revocationHistoryIncompleteToken());
    EXPECT_TRUE(std::filesystem::exists(store.fileURL()));
    EXPECT_FALSE(std::filesystem::exists(store.quarantineURL()));
}

TEST_F(AuthorizationStoreTest, ATombstoneThatIsNoInstantIsDroppedAtTheNextWriteWhileTheOthersStay) {
    // Three kinds of bad value stand beside one good instant. A bad tombstone costs only its own
    // entry, whereas a record with a bad instant makes the whole file unreadable.
    writeText(R"({"authorizations":{},"revocations":{"bad":"soon","empty":"","number":5,)"
              R"("good":"2025-03-14T09:00:00Z"}})");
    EXPECT_FALSE(store.revocationInstant("bad"));
    EXPECT_EQ(store.revocationInstant("good"), ledgerAt("2025-03-14T09:00:00Z"));

    store.advanceFeedCursor("c");
    EXPECT_EQ(fileText(),
              R"({"authorizations":{},"revocations":{"good":"2025-03-14T09:00:00.000Z"},"feedCursor":"c"})");
    EXPECT_FALSE(store.revocationHistoryIncompleteToken());
}

// --- supersession -----------------------------------------------------------------------------------

TEST_F(AuthorizationStoreTest, ARecordAssertedInTheTombstonesMillisecondIsSupersededAndOneLaterIsNot) {
    // The tombstone is .123900 and is stored as .123. A record asserted at .123100 must be cut as
    // well before comparing, or it would look later than the stored .123 and become usable. Cut,
    // the two are equal, and equality means superseded. The case at .122 is earlier and also
    // superseded; only .124 is later and usable.
    const Instant tombstone = kNoon + 900us;
    struct Case {
        Instant assertedAt;
        bool usable;
    };
    for (const Case& c : {Case{kNoon + 100us, false}, Case{kNoon - 1ms, false}, Case{kNoon + 1ms, true}}) {
        testing::TempDir caseDir;
        const AuthorizationStore caseStore(caseDir / "authorizations.json");
        // The tombstone comes first on purpose: save has to work out the flag from a revocation
        // already stored.
        caseStore.markSuperseded("m", tombstone);
        caseStore.save(authorization(c.assertedAt), "m");

        const auto label = MeetingTimestamp::fractionalString(c.assertedAt);
        EXPECT_EQ(caseStore.usableAuthorization("m").has_value(), c.usable) << label;
        EXPECT_EQ(caseStore.hasUsableAuthorization("m"), c.usable) << label;
        EXPECT_EQ(caseStore.isTombstoned("m"), !c.usable) << label;
        EXPECT_EQ(caseStore.supersededRecord("m").has_value(), !c.usable) << label;
        EXPECT_EQ(caseStore.record("m")->superseded, !c.usable) << label;
        EXPECT_EQ(caseStore.servingRefusal("m"),
                  c.usable ? std::nullopt : std::optional(ServingRefusal::tombstoned))
            << label;
    }
}

TEST_F(AuthorizationStoreTest, AnOlderRevocationKeepsTheStoredTombstoneAndRecomputesTheFlag) {
    store.save(authorization(kNoon), "m");
    store.markSuperseded("m", kNoon + 1h);
    ASSERT_TRUE(store.record("m")->superseded);

    // A revocation from an hour before the record arrives after one from an hour later. The later
    // one stays, so feed entries out of order cannot bring a revoked record back.
    store.markSuperseded("m", kNoon - 1h);
    EXPECT_EQ(store.revocationInstant("m"), kNoon + 1h);
    EXPECT_TRUE(store.record("m")->superseded);
    EXPECT_FALSE(store.usableAuthorization("m"));
}

TEST_F(AuthorizationStoreTest, ARemintAfterTheTombstoneIsUsableAndTheTombstoneNoLongerCounts) {
    store.markSuperseded("m", kNoon);
    EXPECT_TRUE(store.isTombstoned("m"));
    // The stored tombstone already blocks this meeting, so an older revocation leaves it blocked.
    EXPECT_TRUE(store.wouldTombstone("m", kNoon - 1h));
    // With no record to outlive it, any revocation would tombstone the meeting.
    EXPECT_TRUE(store.wouldTombstone("other", kNoon));

    store.save(authorization(kNoon + 1ms), "m");
    EXPECT_TRUE(store.usableAuthorization("m"));
    EXPECT_FALSE(store.isTombstoned("m"));
    // The record is asserted at .124. A revocation at .123 is earlier and changes nothing, while
    // one at .124 falls in the same millisecond and would supersede it.
    EXPECT_FALSE(store.wouldTombstone("m", kNoon));
    EXPECT_TRUE(store.wouldTombstone("m", kNoon + 1ms));
    // Still no refusal after the questions above: wouldTombstone only answers and stores nothing.
    EXPECT_FALSE(store.servingRefusal("m"));
}

TEST_F(AuthorizationStoreTest, ARecordPastItsExpiryIsStillUsable) {
    // This record expired in 2001, one hour after its assertion. The store leaves expiry out of
    // its judgement; a caller who cares must check expiresAt itself.
    auto record = authorization(ledgerAt("2001-01-01T00:00:00Z"));
    store.save(record, "m");
    EXPECT_EQ(store.usableAuthorization("m"), record);
}

TEST_F(AuthorizationStoreTest, SavingDecidesTheFlagWhateverTheCallerSent) {
    auto flagged = authorization(kNoon);
    // The caller's flag is ignored: with no tombstone and no earlier record there is nothing to
    // supersede this one.
    flagged.superseded = true;
    store.save(flagged, "fresh");
    EXPECT_FALSE(store.record("fresh")->superseded);

    // Without a tombstone a flagged stored record is the reference: only a later assertion clears it.
    writeText(
        R"({"authorizations":{"m":{"authorizationId":"a","meetingId":"s","assertedAt":"2025-03-14T10:00:00.123Z",)"
        R"("expiresAt":"2025-03-14T11:00:00.123Z","superseded":true}}})");
    ASSERT_FALSE(store.revocationInstant("m"));
    ASSERT_TRUE(store.record("m")->superseded);

    // The stored record was asserted at .123, and the same instant is not later, so the flag
    // stays; .124 clears it.
    store.save(authorization(kNoon, "same-instant"), "m");
    EXPECT_TRUE(store.record("m")->superseded);
    store.save(authorization(kNoon + 1ms, "later"), "m");
    EXPECT_FALSE(store.record("m")->superseded);
    EXPECT_TRUE(store.usableAuthorization("m"));
}

TEST_F(AuthorizationStoreTest, DeleteAllKeepsTombstonesButDropsRecordsAndCursor) {
    store.save(authorization(kNoon), "m");
    store.save(authorization(kNoon), "n");
    // The tombstone has the record's own instant, which is enough to supersede it. Only n has a
    // tombstone, so only n leaves a trace after deleteAll.
    store.markSuperseded("n", kNoon);
    store.advanceFeedCursor("c");

    store.deleteAll();
    // Tombstones must survive, or a revoked meeting could become usable again when an old record
    // is saved.
    EXPECT_EQ(fileText(), R"({"authorizations":{},"revocations":{"n":"2025-03-14T10:00:00.123Z"}})");
    EXPECT_FALSE(store.record("m"));
    EXPECT_EQ(store.revocationInstant("n"), kNoon);
}

TEST_F(AuthorizationStoreTest, DeleteAllWithoutTombstonesLeavesNoFile) {
    store.save(authorization(kNoon), "m");
    store.advanceFeedCursor("c");
    store.deleteAll();
    // With no tombstone to keep, the file is removed rather than written empty.
    EXPECT_FALSE(std::filesystem::exists(store.fileURL()));
    EXPECT_FALSE(store.feedCursor());
}

// --- tears --------------------------------------------------------------------------------------------

TEST_F(AuthorizationStoreTest, AnUndecodableFileIsQuarantinedAndRefusesServingUntilTheHistoryIsComplete) {
    for (
        const std::string content :
        {"", "{garbled", "[1,2]",
         R"({"authorizations":{"m":{"authorizationId":"a","meetingId":"s","assertedAt":"soon","expiresAt":"soon"}}})"}) {
        testing::TempDir caseDir;
        const AuthorizationStore caseStore(caseDir / "authorizations.json");
        testing::writeText(caseStore.fileURL(), content);

        // Asking is what triggers the move: this call reads the ledger, fails and sets it aside,
        // as the next checks show.
        EXPECT_EQ(caseStore.servingRefusal("m"), ServingRefusal::ledgerUnreadable) << content;
        EXPECT_FALSE(std::filesystem::exists(caseStore.fileURL())) << content;
        EXPECT_EQ(readFileIfExists(caseStore.quarantineURL()), content);
        const auto token = caseStore.revocationHistoryIncompleteToken();
        ASSERT_TRUE(token) << content;
        // The ledger is simply absent by now, so the refusal must come from what the first failure
        // left behind. Otherwise lost revocations would go unnoticed.
        EXPECT_EQ(caseStore.servingRefusal("m"), ServingRefusal::ledgerUnreadable) << content;

        // Handing back the current token ends the refusal and also deletes the quarantined copy.
        caseStore.noteRevocationHistoryComplete(*token);
        EXPECT_FALSE(caseStore.servingRefusal("m")) << content;
        EXPECT_FALSE(caseStore.revocationHistoryIncompleteToken()) << content;
        EXPECT_FALSE(std::filesystem::exists(caseStore.quarantineURL())) << content;
    }
}

TEST_F(AuthorizationStoreTest, AnOlderTokenClearsNothing) {
    writeText("garbled");
    const auto first = store.revocationHistoryIncompleteToken();
    ASSERT_TRUE(first);
    // A second tear while the feed is being read; the write then replaces the bad file.
    writeText("garbled again");
    store.advanceFeedCursor("c");
    const auto second = store.revocationHistoryIncompleteToken();
    ASSERT_TRUE(second);
    // A new tear must raise the token, so that a feed pass begun before it cannot vouch for what
    // was lost later.
    EXPECT_GT(*second, *first);

    // The first token is out of date after the second tear, so the refusal and the quarantined
    // copy both remain.
    store.noteRevocationHistoryComplete(*first);
    EXPECT_EQ(store.servingRefusal("m"), ServingRefusal::ledgerUnreadable);
    EXPECT_EQ(readFileIfExists(store.quarantineURL()), "garbled");

    store.noteRevocationHistoryComplete(*second);
    EXPECT_FALSE(store.servingRefusal("m"));
    EXPECT_FALSE(std::filesystem::exists(store.quarantineURL()));
    EXPECT_FALSE(std::filesystem::exists(store.incompleteMarkerURL()));
    EXPECT_EQ(store.feedCursor(), "c");
}

TEST_F(AuthorizationStoreTest, ASecondBadFileLeavesTheFirstCopyAndIsReplacedAtTheNextWrite) {
    writeText("first");
    ASSERT_FALSE(store.record("m"));
    writeText("second");
    ASSERT_FALSE(store.record("m"));
    EXPECT_EQ(readFileIfExists(store.quarantineURL()), "first");
    // The quarantine name is taken, so the second bad file stays where it is; the first copy is
    // not overwritten for it.
    EXPECT_EQ(fileText(), "second");

    store.save(authorization(kNoon), "m");
    EXPECT_TRUE(store.usableAuthorization("m"));
    EXPECT_EQ(readFileIfExists(store.quarantineURL()), "first");
    // A usable record does not lift the refusal, since the revocations lost with the old file are
    // still unknown. Callers must therefore ask servingRefusal as well as usableAuthorization.
    EXPECT_EQ(store.servingRefusal("m"), ServingRefusal::ledgerUnreadable);
}

TEST_F(AuthorizationStoreTest, AFolderInTheLedgersPlaceIsSetAsideAndANewLedgerWritten) {
    // A folder cannot be read as a ledger, nor can a file be renamed over it, so it has to be
    // moved away before anything is written.
    std::filesystem::create_directory(store.fileURL());
    testing::writeText(store.fileURL() / "keep", "kept");

    EXPECT_EQ(store.servingRefusal("m"), ServingRefusal::ledgerUnreadable);
    EXPECT_TRUE(std::filesystem::is_directory(store.quarantineURL()));
    EXPECT_TRUE(std::filesystem::exists(store.incompleteMarkerURL()));
    struct stat status {};
    ASSERT_EQ(::stat(store.incompleteMarkerURL().c_str(), &status), 0);
    EXPECT_EQ(status.st_size, 0);
    // The mask keeps the set-id and sticky bits as well, so the marker must have exactly 0600.
    EXPECT_EQ(status.st_mode & 07777, 0600U);

    store.save(authorization(kNoon), "m");
    EXPECT_TRUE(store.usableAuthorization("m"));
    EXPECT_EQ(readFileIfExists(store.quarantineURL() / "keep"), "kept");
    EXPECT_EQ(store.servingRefusal("m"), ServingRefusal::ledgerUnreadable);
}

TEST_F(AuthorizationStoreTest, AFolderArrivingWhileACopyIsAsideTakesANumberedName) {
    writeText("garbled");
    ASSERT_FALSE(store.record("m"));
    // A bad file could stay until the next write replaces it, but a folder would block that write.
    // With the plain quarantine name taken, it gets the suffix .1.
    std::filesystem::create_directory(store.fileURL());

    ASSERT_FALSE(store.record("m"));
    EXPECT_EQ(readFileIfExists(store.quarantineURL()), "garbled");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "authorizations.json.unreadable.1"));
    store.advanceFeedCursor("c");
    EXPECT_EQ(store.feedCursor(), "c");
}

// Runs `body` in a child process without the right to write into `folder` (as root: as nobody);
// returns the child's exit code.
template <class Body>
int runWithoutWriteAccess(const std::filesystem::path& folder, Body body) {
    // The child may run as another user, who must be able to pass through the parent folder to
    // reach this one.
    std::filesystem::permissions(
        folder.parent_path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                  std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                  std::filesystem::perms::others_exec);
    // Read and execute without write allow listing and opening, but no creating, renaming or
    // removing of entries in the folder.
    std::filesystem::permissions(
        folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                    std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                    std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    // The child works on a copy of the memory, so test failures recorded there would be lost to
    // the parent. Only the exit code comes back, which is why the body returns a number.
    const pid_t child = ::fork();
    // The child leaves through _exit, so no destructors run and the fixture's temporary folder is
    // not deleted under the parent.
    if (child == 0) {
        // Root ignores permission bits, so the child gives up its rights first. The group goes
        // before the user, because without root the group could no longer be changed. Exit code
        // 100 means that this step failed.
        if (::geteuid() == 0 &&
            (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)) {
            ::_exit(100);
        }
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Write access is restored so that the parent can clean up the folder later.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    // 200 stands for a child that did not exit normally, for instance one ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

TEST_F(AuthorizationStoreTest, AnUnreadableLedgerThatCannotBeSetAsideIsNeverWrittenOver) {
    const auto folder = dir / "locked";
    std::filesystem::create_directory(folder);
    const AuthorizationStore locked(folder / "authorizations.json");
    std::filesystem::create_directory(locked.fileURL());
    testing::writeText(locked.fileURL() / "keep", "kept");

    // The result tells the failing step: 1 for the refusal, 2 for a write that was not refused as
    // expected, 0 for success.
    const int result = runWithoutWriteAccess(folder, [&]() -> int {
        if (locked.servingRefusal("m") != ServingRefusal::ledgerUnreadable) {
            return 1;
        }
        // Only a FileError from a rename counts: the write has to stop at setting the old ledger
        // aside. Any other error, or no error, gives false.
        const auto refused = [](auto write) {
            try {
                write();
            } catch (const FileError& error) {
                return error.operation() == "rename";
            } catch (...) {
            }
            return false;
        };
        if (!refused([&] { locked.save(authorization(kNoon), "m"); }) ||
            !refused([&] { locked.markSuperseded("m", kNoon); }) ||
            !refused([&] { locked.advanceFeedCursor("c"); })) {
            return 2;
        }
        return 0;
    });
    EXPECT_EQ(result, 0);
    // Contents in place, no quarantine and no temporary file: the refused writes left the folder
    // as it was.
    EXPECT_EQ(readFileIfExists(locked.fileURL() / "keep"), "kept");
    EXPECT_FALSE(std::filesystem::exists(locked.quarantineURL()));
    EXPECT_FALSE(std::filesystem::exists(locked.temporaryURL()));
}

TEST_F(AuthorizationStoreTest, DeleteAllTurnsTheQuarantinedCopyIntoABareMarker) {
    writeText("garbled");
    ASSERT_FALSE(store.record("m"));
    ASSERT_TRUE(std::filesystem::exists(store.quarantineURL()));

    // The unreadable contents go, but the marker has to stay: erasing the data does not bring back
    // the revocations lost with it.
    store.deleteAll();
    EXPECT_FALSE(std::filesystem::exists(store.quarantineURL()));
    EXPECT_TRUE(std::filesystem::exists(store.incompleteMarkerURL()));
    EXPECT_EQ(store.servingRefusal("m"), ServingRefusal::ledgerUnreadable);
}

TEST_F(AuthorizationStoreTest, AFailedWriteLeavesTheLedgerAsItWasAndNoTemporary) {
    store.save(authorization(kNoon), "m");
    const auto before = fileText();
    // A non-empty folder under the temporary name makes each write fail before it reaches the
    // ledger.
    std::filesystem::create_directory(store.temporaryURL());
    testing::writeText(store.temporaryURL() / "occupied", "x");

    EXPECT_ANY_THROW(store.save(authorization(kNoon + 1h, "other"), "m"));
    EXPECT_ANY_THROW(store.markSuperseded("m", kNoon + 2h));
    EXPECT_ANY_THROW(store.advanceFeedCursor("c"));
    // The text is the same after three different kinds of write, so none of them changes the
    // ledger in place.
    EXPECT_EQ(fileText(), before);
}

TEST_F(AuthorizationStoreTest, ConcurrentWritersThroughSeparateStoreValuesLoseNoUpdate) {
    constexpr int kThreads = 8;
    constexpr int kSavesEach = 5;
    {
        // The threads join when this block ends, so the checks below start after the last write.
        std::vector<std::jthread> writers;
        for (int t = 0; t < kThreads; ++t) {
            writers.emplace_back([this, t] {
                // Each thread has its own store on the same path, so the protection cannot rest on
                // a lock held inside one store object.
                const AuthorizationStore own(store.fileURL());
                for (int i = 0; i < kSavesEach; ++i) {
                    const auto meeting = "m-" + std::to_string(t) + "-" + std::to_string(i);
                    own.save(authorization(kNoon), meeting);
                    // The tombstone lies an hour before the assertion, so the record stays usable
                    // and the checks can look for both writes.
                    own.markSuperseded(meeting, kNoon - 1h);
                }
            });
        }
    }
    // 8 threads with 5 meetings each give 40 records and 40 tombstones. Reading, changing and
    // writing without a shared lock would let one thread overwrite another's entry.
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kSavesEach; ++i) {
            const auto meeting = "m-" + std::to_string(t) + "-" + std::to_string(i);
            EXPECT_TRUE(store.usableAuthorization(meeting)) << meeting;
            EXPECT_EQ(store.revocationInstant(meeting), kNoon - 1h) << meeting;
        }
    }
}

TEST(RecordingAuthorization, ComparesAttendeeSetsOnlyWhenBothHashesAreKnown) {
    struct Case {
        std::optional<std::string> recorded;
        std::optional<std::string> current;
        AttendeeSetComparison expected;
    };
    // A missing hash on either side gives unknown rather than changed, so a caller can tell a real
    // difference from a lack of data.
    for (const Case& c : {Case{"h1", "h1", AttendeeSetComparison::unchanged},
                          Case{"h1", "h2", AttendeeSetComparison::changed},
                          Case{std::nullopt, "h1", AttendeeSetComparison::unknown},
                          Case{"h1", std::nullopt, AttendeeSetComparison::unknown}}) {
        auto record = authorization(kNoon);
        record.attendeeSetHash = c.recorded;
        RuzoviredMeeting meeting;
        meeting.externalId = "m";
        meeting.attendeeSetHash = c.current;
        EXPECT_EQ(record.attendeeSet(meeting), c.expected);
    }
}

TEST(RecordingAuthorization, ARequiredInstantThatIsNoInstantFailsTheRecord) {
    try {
        // Only assertedAt is wrong and expiresAt is valid, so the message has to quote
        // "yesterday".
        RecordingAuthorization::decode(
            R"({"authorizationId":"a","meetingId":"s","assertedAt":"yesterday","expiresAt":"2025-03-14T10:00:00Z"})");
        FAIL() << "decoded";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("not an ISO-8601 instant: yesterday"), std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace ruzovired
