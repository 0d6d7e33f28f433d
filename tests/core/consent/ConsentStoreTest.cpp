/*
 * Drives the file-backed consent store against real files in a temporary folder, then checks the
 * decision type and the in-memory store. The fixture builds a new store on the same path for every
 * call, so an answer can't depend on one store object staying alive. Tests mix saves through the
 * store with raw writes to its file, which shows how damaged content is handled: a bad entry is
 * skipped, while a bad file is set aside at the next save. Captured log lines confirm that skipped
 * data is reported.
 */
#include "consent/ConsentStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/LogCapture.h"
#include "common/TempDir.h"
#include "common/TextFiles.h"
#include "consent/ConsentDecision.h"
#include "consent/doubles/InMemoryConsentStore.h"
#include "meetings/RuzoviredMeeting.h"
#include "support/FileError.h"

namespace ruzovired {
namespace {

using testing::TempDir;
using Instant = ConsentDecision::Instant;
using namespace std::chrono_literals;

// 2025-03-05T14:05:09Z
const Instant kWhole = std::chrono::sys_days{std::chrono::year{2025} / 3 / 5} + 14h + 5min + 9s;

// The defaults give a decision that survives a round trip unchanged: the time is a whole second,
// and the version is fixed at 3. A test that needs another version calls the constructor itself.
ConsentDecision decisionFor(const std::string& id, ConsentOutcome outcome = ConsentOutcome::record,
                            std::optional<std::string> hash = "h1", Instant at = kWhole) {
    return ConsentDecision(id, outcome, std::move(hash), at, 3);
}

using testing::inodeOf;
using testing::namesIn;
using testing::readText;
using testing::writeText;

// The exact bytes expected for decisionFor("a"). Member order matters because tests compare the
// file as text, and this order is not alphabetical, so a writer that sorts its keys would fail.
const std::string kDecisionA =
    R"({"meetingExternalId":"a","outcome":"record","attendeeSetHash":"h1","decidedAt":"2025-03-05T14:05:09Z","disclosureTextVersion":3})";

class ConsentStoreTest : public ::testing::Test {
  protected:
    // The folders below the temporary one do not exist yet.
    std::filesystem::path folder() const { return dir_.path() / "data" / "recordings"; }
    std::filesystem::path file() const { return ConsentStore::url(folder()); }
    ConsentStore store() const { return ConsentStore(file()); }

    // Also used before any save, when the folders are still absent, so the helper has to create
    // them.
    void writeFile(const std::string& text) const { writeText(file(), text); }
    bool logged(const std::string& fragment) const { return log_.contains(fragment); }

    TempDir dir_;
    testing::LogCapture log_;
};

// A lookup must stay free of side effects: not even the parent folders may appear.
TEST_F(ConsentStoreTest, LookupOnAMissingFileFindsNothingAndCreatesNothing) {
    EXPECT_EQ(store().decision("a"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "data"));
}

TEST_F(ConsentStoreTest, FirstSaveCreatesPrivateFoldersAndAPrivateFile) {
    // However permissive the process's mask, the answers stay private.
    const mode_t previousMask = ::umask(0);
    store().save(decisionFor("a"));
    ::umask(previousMask);

    using std::filesystem::perms;
    // Exact comparison: with the mask at 0, any extra bit the store asked for would show here. The
    // file must be 0600 and the folder 0700.
    EXPECT_EQ(std::filesystem::status(file()).permissions(), perms::owner_read | perms::owner_write);
    EXPECT_EQ(std::filesystem::status(folder()).permissions(), perms::owner_all);
    EXPECT_EQ(readText(file()), R"({"decisions":{"a":)" + kDecisionA + "}}");
    EXPECT_EQ(store().decision("a"), decisionFor("a"));
    // Also proves that no temporary file is left beside the result.
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"consent.json"});
}

TEST_F(ConsentStoreTest, SavedFileIsMarkedExcludedFromBackups) {
    store().save(decisionFor("a"));
    char value[16] = {};
    // Returns the length of the value without a terminator, or -1 with errno set, so errno must be
    // read before any other call.
    const auto size = ::getxattr(file().c_str(), "user.xdg.robots.backup", value, sizeof value);
    if (size < 0 && errno == ENOTSUP) {
        GTEST_SKIP() << "no user attributes on this file system";
    }
    // Any other failure, such as a missing attribute, becomes an empty string here and fails the
    // comparison instead of skipping the test.
    EXPECT_EQ(std::string(value, size > 0 ? static_cast<std::size_t>(size) : 0U), "false");
}

TEST_F(ConsentStoreTest, ASecondSaveReplacesThatMeetingOnly) {
    store().save(decisionFor("a"));
    store().save(decisionFor("b"));
    // Differs in outcome, hash and time, so a save that merged into the old entry would keep "h1"
    // and be noticed.
    const auto replacement = decisionFor("a", ConsentOutcome::skip, std::nullopt, kWhole + 60s);
    store().save(replacement);

    EXPECT_EQ(store().decision("a"), replacement);
    EXPECT_EQ(store().decision("b"), decisionFor("b"));
}

// A decision made at 14:05:09.750 is stored as 14:05:09, so a caller can't expect a saved decision
// to equal the one read back unless its time is a whole second.
TEST_F(ConsentStoreTest, FractionsOfSecondsAreDroppedOnWrite) {
    const auto saved = decisionFor("a", ConsentOutcome::record, "h1", kWhole + 750ms);
    store().save(saved);

    const auto read = store().decision("a");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->decidedAt, kWhole);
    // Shows that the time type does hold the 750 ms, so the loss happens in the store and not when
    // the decision is built.
    EXPECT_NE(*read, saved);
}

TEST_F(ConsentStoreTest, NoHashIsWrittenWithoutTheKeyAndReadsBackEqual) {
    const auto saved = decisionFor("a", ConsentOutcome::skip, std::nullopt);
    store().save(saved);

    EXPECT_EQ(readText(file()).find("attendeeSetHash"), std::string::npos);
    EXPECT_EQ(store().decision("a"), saved);
}

// The key and the id inside the entry must agree. Trusting either one alone would apply one
// meeting's recording consent to another, so both lookups have to come back empty.
TEST_F(ConsentStoreTest, ADecisionFiledUnderAnotherMeetingsKeyAnswersForNeitherMeeting) {
    writeFile(
        R"({"decisions":{"meeting-A":{"meetingExternalId":"meeting-B","outcome":"record","decidedAt":"2025-03-05T14:05:09Z","disclosureTextVersion":3}}})");
    EXPECT_EQ(store().decision("meeting-A"), std::nullopt);
    EXPECT_EQ(store().decision("meeting-B"), std::nullopt);
    EXPECT_TRUE(logged("consent: skipping the decision \"meeting-A\""));
}

// Damage inside one entry costs that entry alone. Each case spoils one aspect of "b" beside a
// valid "a"; times must be whole seconds ending in "Z", so even the equivalent "+00:00" is
// refused.
TEST_F(ConsentStoreTest, ADecisionThatDoesNotDecodeIsSkippedAndTheOthersSurvive) {
    struct Case {
        const char* name;
        std::string entry;
    };
    // Opens an entry whose id matches its key, so a case built on it is rejected for its own
    // defect and not for a mismatched id.
    const std::string head = R"({"meetingExternalId":"b",)";
    for (
        const Case& c : {
            Case{"unknown outcome",
                 head + R"("outcome":"maybe","decidedAt":"2025-03-05T14:05:09Z","disclosureTextVersion":3})"},
            Case{"no outcome", head + R"("decidedAt":"2025-03-05T14:05:09Z","disclosureTextVersion":3})"},
            Case{
                "fraction",
                head + R"("outcome":"skip","decidedAt":"2025-03-05T14:05:09.5Z","disclosureTextVersion":3})"},
            Case{
                "offset",
                head +
                    R"("outcome":"skip","decidedAt":"2025-03-05T14:05:09+00:00","disclosureTextVersion":3})"},
            Case{
                "version as text",
                head + R"("outcome":"skip","decidedAt":"2025-03-05T14:05:09Z","disclosureTextVersion":"3"})"},
            Case{
                "version with fraction",
                head + R"("outcome":"skip","decidedAt":"2025-03-05T14:05:09Z","disclosureTextVersion":3.5})"},
            Case{
                "hash as number",
                head +
                    R"("outcome":"skip","attendeeSetHash":7,"decidedAt":"2025-03-05T14:05:09Z","disclosureTextVersion":3})"},
            Case{"not an object", R"("record")"},
            Case{"filed under another meeting", kDecisionA},
        }) {
        writeFile(R"({"decisions":{"a":)" + kDecisionA + R"(,"b":)" + c.entry + "}}");
        // Without this, the message from an earlier case would satisfy the log check of a later
        // one.
        log_.clear();

        EXPECT_EQ(store().decision("a"), decisionFor("a")) << c.name;
        EXPECT_EQ(store().decision("b"), std::nullopt) << c.name;
        EXPECT_TRUE(logged("\"b\"")) << c.name;

        // A save rewrites the file from the entries that decoded, so it carries "a" over, adds "c"
        // and drops "b" for good. As the file as a whole was readable, no copy is set aside.
        store().save(decisionFor("c"));
        EXPECT_EQ(store().decision("a"), decisionFor("a")) << c.name;
        EXPECT_EQ(store().decision("c"), decisionFor("c")) << c.name;
        EXPECT_EQ(readText(file()).find(R"("b")"), std::string::npos) << c.name;
        EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"consent.json"}) << c.name;
    }
}

// An explicit null equals a missing key, whereas a hash of the wrong type, such as 7, rejects the
// whole entry. The version 2 in the file must be kept and not replaced by the current one.
TEST_F(ConsentStoreTest, ANullHashReadsAsNoHash) {
    writeFile(
        R"({"decisions":{"a":{"meetingExternalId":"a","outcome":"skip","attendeeSetHash":null,"decidedAt":"2025-03-05T14:05:09Z","disclosureTextVersion":2}}})");
    EXPECT_EQ(store().decision("a"), ConsentDecision("a", ConsentOutcome::skip, std::nullopt, kWhole, 2));
}

// Here the file as a whole is unusable: broken JSON, a top level that is no object, or "decisions"
// missing or not an object. Lookups then find nothing, and the original bytes are moved aside by a
// save but not by a lookup or a forget.
TEST_F(ConsentStoreTest, AFileThatCannotBeReadIsSetAsideBeforeTheSaveWrites) {
    for (const std::string& garbled : {std::string("{\"decisions\":"), std::string("[]"), std::string("{}"),
                                       std::string(R"({"decisions":null})"),
                                       std::string(R"({"decisions":[]})"), std::string("\xff\xfe")}) {
        // Removes the copy from the previous round too. If it stayed, the next one would get a
        // numbered name, and the check below would read the old text.
        std::filesystem::remove_all(folder());
        writeFile(garbled);

        EXPECT_EQ(store().decision("a"), std::nullopt) << garbled;
        store().forget("a");
        EXPECT_EQ(readText(file()), garbled) << "forget leaves it alone";

        store().save(decisionFor("c"));
        EXPECT_EQ(readText(folder() / "consent.json.unreadable"), garbled);
        EXPECT_EQ(
            readText(file()),
            R"({"decisions":{"c":)" +
                std::string(
                    R"({"meetingExternalId":"c","outcome":"record","attendeeSetHash":"h1","decidedAt":"2025-03-05T14:05:09Z","disclosureTextVersion":3})") +
                "}}");
    }
}

// An existing file of zero bytes counts as damaged, not as a store without decisions, which is
// written as {"decisions":{}}. It is therefore reported and set aside like any other unreadable
// file.
TEST_F(ConsentStoreTest, AnEmptyFileIsUnreadableEvenBeforeAnythingWasWritten) {
    writeFile("");
    EXPECT_EQ(store().decision("a"), std::nullopt);
    EXPECT_TRUE(logged("consent: unreadable file consent.json, treating as empty"));

    store().save(decisionFor("a"));
    EXPECT_EQ(readText(folder() / "consent.json.unreadable"), "");
    EXPECT_EQ(store().decision("a"), decisionFor("a"));
}

TEST_F(ConsentStoreTest, AnEarlierSetAsideCopyIsNeverReplaced) {
    writeFile("first");
    store().save(decisionFor("a"));
    // Overwrites the valid file of the first save, so the decision for "a" is gone by the second
    // save, and a second copy has to find a free name: ".unreadable" is taken, so it becomes
    // ".unreadable.1".
    writeText(file(), "second");
    store().save(decisionFor("b"));

    EXPECT_EQ(readText(folder() / "consent.json.unreadable"), "first");
    EXPECT_EQ(readText(folder() / "consent.json.unreadable.1"), "second");
    EXPECT_EQ(store().decision("a"), std::nullopt);
    EXPECT_EQ(store().decision("b"), decisionFor("b"));
}

TEST_F(ConsentStoreTest, AFailedWriteThrowsAndLeavesTheFileAsItWas) {
    // A name so long that "<name>.unreadable" is refused: setting aside fails, even for root.
    const auto longFile = dir_.path() / (std::string(245, 'c') + ".json");
    writeText(longFile, "garbled");
    // A save that can't preserve the old bytes must give up before it writes, otherwise they would
    // be lost.
    EXPECT_THROW(ConsentStore(longFile).save(decisionFor("a")), FileError);
    EXPECT_EQ(readText(longFile), "garbled");
    EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{longFile.filename().string()});

    // The folder cannot be created under a regular file.
    writeText(dir_.path() / "plain", "x");
    EXPECT_THROW(ConsentStore(dir_.path() / "plain" / "consent.json").save(decisionFor("a")), FileError);
    EXPECT_EQ(readText(dir_.path() / "plain"), "x");
}

// The inode is compared as well because a rewrite with identical bytes would leave the text equal;
// replacing the file with a new one changes the inode.
TEST_F(ConsentStoreTest, ForgettingAnAbsentIdWritesNothing) {
    store().save(decisionFor("a"));
    const auto before = readText(file());
    const auto inode = inodeOf(file());

    store().forget("b");

    EXPECT_EQ(readText(file()), before);
    EXPECT_EQ(inodeOf(file()), inode);
}

TEST_F(ConsentStoreTest, ForgettingOnAMissingFileCreatesNothing) {
    store().forget("a");
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "data"));
}

TEST_F(ConsentStoreTest, ForgettingRemovesOneMeetingAndTheLastLeavesAnEmptyObject) {
    store().save(decisionFor("a"));
    store().save(decisionFor("b"));

    store().forget("a");
    EXPECT_EQ(store().decision("a"), std::nullopt);
    EXPECT_EQ(store().decision("b"), decisionFor("b"));

    store().forget("b");
    // The emptied store keeps its "decisions" member, since a bare {} would be treated as
    // unreadable on the next read.
    EXPECT_EQ(readText(file()), R"({"decisions":{}})");
}

TEST_F(ConsentStoreTest, DeleteAllRemovesTheFileAndNeverFails) {
    // The first call meets a missing file, which must not count as an error.
    store().deleteAll();
    store().save(decisionFor("a"));
    store().deleteAll();
    EXPECT_FALSE(std::filesystem::exists(file()));
    // The answer must vanish with the file; nothing remembered from the earlier save may still
    // serve it.
    EXPECT_EQ(store().decision("a"), std::nullopt);
}

// Ids come from outside and may look like paths or like the store's own file names. They serve as
// JSON keys, so a save with such an id must add no file beside consent.json.
TEST_F(ConsentStoreTest, ExternalIdsAreMemberNamesNeverPaths) {
    for (const std::string id : {"../escape", "/etc/passwd", "..", "a/b", "consent.json.unreadable"}) {
        store().save(decisionFor(id));
        EXPECT_EQ(store().decision(id), decisionFor(id)) << id;
    }
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"consent.json"});
    EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{"data"});
}

// Each save reads the file, adds one entry and writes it all back. Without a lock around the whole
// sequence, two threads could start from the same content and the later write would drop the
// other's entry.
TEST_F(ConsentStoreTest, TwoThreadsSavingDifferentMeetingsLoseNothing) {
    constexpr int kPerThread = 500;
    auto saveMany = [this](const std::string& prefix) {
        // Each thread its own store: the lock is shared by all of them.
        ConsentStore own(file());
        for (int i = 0; i < kPerThread; ++i) {
            own.save(decisionFor(prefix + std::to_string(i)));
        }
    };
    {
        // Both threads are joined when this block ends, so the file is read after all 1,000 saves
        // are done.
        std::jthread first(saveMany, "first-");
        std::jthread second(saveMany, "second-");
    }
    // One read of the whole file: a lookup per meeting would re-read it a thousand times.
    const auto document = nlohmann::json::parse(readText(file()));
    std::set<std::string> expected;
    for (const std::string prefix : {"first-", "second-"}) {
        for (int i = 0; i < kPerThread; ++i) {
            expected.insert(prefix + std::to_string(i));
        }
    }
    std::set<std::string> stored;
    for (const auto& [name, value] : document.at("decisions").items()) {
        stored.insert(name);
    }
    // Comparing whole sets catches a lost entry as well as an unexpected one, which a count of
    // 1,000 could miss.
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(store().decision("second-499"), decisionFor("second-499"));
}

// Guards against a store that answers from what it was given instead of from what it wrote. The
// cases are values that change or need escaping on the way to the file: fractions of a second,
// quotes, line breaks and invalid UTF-8.
TEST_F(ConsentStoreTest, WhatASaveLeavesReadsTheSameAsAFreshReadOfTheFile) {
    struct Case {
        const char* name;
        ConsentDecision saved;
        std::string lookup;
    };
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character that takes the place of the
    // invalid byte FF. The two last cases look up the same saved id by its original and by its
    // replaced form.
    const std::string replaced = "x\xEF\xBF\xBD";
    for (const Case& c : {
             Case{"fraction of a second", decisionFor("a", ConsentOutcome::record, "h1", kWhole + 750ms),
                  "a"},
             Case{"escaped id", decisionFor("a/\"b\"\n"), "a/\"b\"\n"},
             Case{"non-ASCII id", decisionFor("caf\xC3\xA9"), "caf\xC3\xA9"},
             Case{"hash not UTF-8", decisionFor("a", ConsentOutcome::skip, "h\xFF"), "a"},
             Case{"id not UTF-8, looked up as written", decisionFor("x\xFF"), "x\xFF"},
             Case{"id not UTF-8, looked up as stored", decisionFor("x\xFF"), replaced},
         }) {
        store().deleteAll();
        store().save(decisionFor("other"));
        store().save(c.saved);
        // Both answers must be taken before the file is touched below, as they stand for the state
        // right after the save.
        const auto afterSave = store().decision(c.lookup);
        const auto otherAfterSave = store().decision("other");

        // The same answers, with bytes this process did not write.
        writeText(file(), readText(file()) + "\n");
        EXPECT_EQ(afterSave, store().decision(c.lookup)) << c.name;
        EXPECT_EQ(otherAfterSave, store().decision("other")) << c.name;
        // Two empty answers would also agree with each other, so this one is checked against the
        // real value.
        EXPECT_EQ(otherAfterSave, decisionFor("other")) << c.name;
    }
}

TEST_F(ConsentStoreTest, DefaultURLIsInTheRecordingsRootOfTheDataFolder) {
    const char* previous = std::getenv("XDG_DATA_HOME");
    // Copied because the pointer from getenv may become invalid once setenv changes the variable.
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("XDG_DATA_HOME", dir_.path().c_str(), 1);

    EXPECT_EQ(ConsentStore::defaultURL(),
              dir_.path() / "ai.brenvale.ruzovired" / "recordings" / "consent.json");

    // The environment belongs to the whole process, so later tests would see the change. A
    // variable that was unset must be removed again, as an empty one is not the same thing.
    if (saved) {
        ::setenv("XDG_DATA_HOME", saved->c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

// Without a stored answer the user is asked; with one, its outcome settles the matter. The id is
// not compared either: a decision for "other" settles meeting "m1", so the caller must look up the
// right decision first.
TEST(ConsentDecision, ResolveDependsOnTheStoredAnswerAlone) {
    RuzoviredMeeting meeting;
    meeting.externalId = "m1";
    meeting.attendeeSetHash = "current-hash";
    EXPECT_EQ(ConsentDecision::resolve(std::nullopt, meeting), ConsentPrompt::ask());
    for (auto outcome : {ConsentOutcome::record, ConsentOutcome::skip}) {
        // The stored hash, time and version play no part.
        const ConsentDecision stored("other", outcome, "stale-hash", Instant{}, 1);
        EXPECT_EQ(ConsentDecision::resolve(stored, meeting), ConsentPrompt::settled(outcome));
    }
    // The prompt's equality must include the outcome, or the loop above would accept record for
    // skip.
    EXPECT_NE(ConsentPrompt::settled(ConsentOutcome::record), ConsentPrompt::settled(ConsentOutcome::skip));
    EXPECT_NE(ConsentPrompt::settled(ConsentOutcome::skip), ConsentPrompt::ask());
}

// Each unequal pair differs from the base in one field. The store tests rely on this, since they
// compare whole decisions to prove that nothing was lost.
TEST(ConsentDecision, EqualityComparesEveryField) {
    const auto base = decisionFor("a");
    EXPECT_EQ(base, decisionFor("a"));
    EXPECT_NE(base, decisionFor("b"));
    EXPECT_NE(base, decisionFor("a", ConsentOutcome::skip));
    EXPECT_NE(base, decisionFor("a", ConsentOutcome::record, std::nullopt));
    EXPECT_NE(base, decisionFor("a", ConsentOutcome::record, "h1", kWhole + 1s));
    EXPECT_NE(base, ConsentDecision("a", ConsentOutcome::record, "h1", kWhole, 2));
}

TEST(InMemoryConsentStore, ALaterDecisionForTheSameMeetingWins) {
    // The list names "a" twice, first as record and then as skip; the later entry replaces the
    // earlier, as a second save would.
    InMemoryConsentStore store({decisionFor("a"), decisionFor("b"), decisionFor("a", ConsentOutcome::skip)});
    EXPECT_EQ(store.decision("a"), decisionFor("a", ConsentOutcome::skip));

    store.forget("a");
    EXPECT_EQ(store.decision("a"), std::nullopt);
    store.save(decisionFor("c"));
    EXPECT_EQ(store.decision("c"), decisionFor("c"));
    // Must clear both kinds of entry: "b" from the constructor and "c" from a save.
    store.deleteAll();
    EXPECT_EQ(store.decision("b"), std::nullopt);
    EXPECT_EQ(store.decision("c"), std::nullopt);
}

}  // namespace
}  // namespace ruzovired
