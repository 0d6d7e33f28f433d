/*
 * Checks a store that keeps one answer per meeting in a JSON file and counts it for 36 hours.
 * Tests make a new store for nearly every call, so what one call writes can reach the next only
 * through the file. Reading tolerates damage: bad records are skipped and an unreadable file
 * counts as no answers, but the next record first moves such a file aside, and fails if it can't.
 * The last tests use child processes, to drop root's rights and to kill a writer in the middle of
 * its work.
 */
#include <signal.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/DeepJson.h"
#include "common/LogCapture.h"
#include "common/TempDir.h"
#include "common/TextFiles.h"
#include "notifications/decisions/MeetingDecisionStore.h"
#include "support/FileError.h"
#include "support/StrictJson.h"

namespace ruzovired {
namespace {

using testing::LogCapture;
using testing::TempDir;
using namespace std::chrono_literals;

// The time at which most answers are recorded. It is a whole second, so it survives the file's
// format unchanged.
const auto kDecisionT0 = *strictjson::parseDate("2026-03-01T14:05:09Z");

class MeetingDecisionStoreTest : public ::testing::Test {
  protected:
    // Not created here: the store has to make the folder itself, which lets a test see whether a
    // call has touched the disk.
    std::filesystem::path folder() const { return temp_ / "ai.brenvale.ruzovired"; }
    std::filesystem::path file() const { return folder() / "meeting-decisions.json"; }
    // A new object each time, so no expectation can be met from something remembered in memory.
    MeetingDecisionStore store() const { return MeetingDecisionStore(file()); }

    TempDir temp_;
    // Unreadable files are logged; the log stays out of the test output.
    const LogCapture quietLog_;
};

TEST_F(MeetingDecisionStoreTest, WithoutAFileThereAreNoAnswersAndForgetCreatesNothing) {
    EXPECT_TRUE(store().answered(kDecisionT0).empty());
    EXPECT_TRUE(store().skipped(kDecisionT0).empty());
    // Forgetting in a store without a file must not create the folder as a side effect.
    store().forget("m1");
    EXPECT_FALSE(std::filesystem::exists(folder()));
}

TEST_F(MeetingDecisionStoreTest,
       RecordWritesCompactWholeSecondRecordsPrivatelyWithoutTemporaryAndOutOfBackups) {
    store().record(MeetingDecision::recording, "m1", kDecisionT0);

    EXPECT_EQ(testing::readText(file()), R"({"m1":{"decision":"recording","at":"2026-03-01T14:05:09Z"}})");
    // Which meetings somebody answered is private, so the file is open to its owner alone and the
    // folder likewise.
    EXPECT_EQ(testing::modeOf(file()), 0600u);
    EXPECT_EQ(testing::modeOf(folder()), 0700u);
    // The exact list of names also shows that no temporary file stays behind after the write.
    EXPECT_EQ(testing::namesIn(folder()), std::vector<std::string>{"meeting-decisions.json"});
    char value[16] = {};
    const auto length = ::getxattr(file().c_str(), "user.xdg.robots.backup", value, sizeof value);
    // A negative length means that the attribute couldn't be read, for example on a file system
    // without user attributes; the value is compared just when there is one.
    if (length >= 0) {
        EXPECT_EQ(std::string(value, static_cast<std::size_t>(length)), "false");
    }
}

// The age is the time from the recording to the question, and it is negative when the clock has
// been set back in between.
struct LivenessCase {
    const char* name;
    std::chrono::seconds age;
    bool live;
};

class MeetingDecisionLivenessTest : public MeetingDecisionStoreTest,
                                    public ::testing::WithParamInterface<LivenessCase> {};

TEST_P(MeetingDecisionLivenessTest, AnAnswerCountsOnlyWhileYoungerThanThirtySixHours) {
    store().record(MeetingDecision::skipped, "m1", kDecisionT0);
    const auto now = kDecisionT0 + GetParam().age;
    EXPECT_EQ(store().answered(now).contains("m1"), GetParam().live);
    EXPECT_EQ(store().skipped(now).contains("m1"), GetParam().live);
}

// 36 hours are 129,600 seconds. At exactly that age the answer has expired, and one second earlier
// it still counts. An answer from an hour in the future counts as well, so a clock that is put
// back doesn't bring a question up again.
INSTANTIATE_TEST_SUITE_P(Ages, MeetingDecisionLivenessTest,
                         ::testing::Values(LivenessCase{"exactlyRetention", 129'600s, false},
                                           LivenessCase{"oneSecondYounger", 129'599s, true},
                                           LivenessCase{"answeredInTheFuture", -3600s, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeetingDecisionStoreTest, TheLaterRecordOfOneMeetingWins) {
    store().record(MeetingDecision::skipped, "m1", kDecisionT0);
    store().record(MeetingDecision::recording, "m1", kDecisionT0 + 5s);

    // Five seconds after 14:05:09 gives 14:05:14. The meeting id is the key, so the second answer
    // replaces the first and the meeting is no longer listed as skipped.
    EXPECT_EQ(testing::readText(file()), R"({"m1":{"decision":"recording","at":"2026-03-01T14:05:14Z"}})");
    EXPECT_TRUE(store().skipped(kDecisionT0 + 5s).empty());
}

TEST_F(MeetingDecisionStoreTest, ARecordFortyHoursLaterDropsTheOldAnswerButForgetKeepsStaleOnes) {
    store().record(MeetingDecision::skipped, "old", kDecisionT0);
    store().record(MeetingDecision::skipped, "kept", kDecisionT0 + 1s);
    // An unknown id changes nothing, and removing "kept" leaves "old" as the one record. forget()
    // gets no time and so can't judge ages, which is why old records stay.
    store().forget("other");
    store().forget("kept");
    EXPECT_EQ(nlohmann::json::parse(testing::readText(file())).size(), 1u);

    // 40 hours are past the limit of 36, so this write drops "old" from the file itself and not
    // just from the answers. That keeps the file from growing without end.
    store().record(MeetingDecision::recording, "new", kDecisionT0 + 40h);

    const auto json = nlohmann::json::parse(testing::readText(file()));
    EXPECT_FALSE(json.contains("old"));
    EXPECT_TRUE(json.contains("new"));
}

TEST_F(MeetingDecisionStoreTest, DeleteAllRemovesTheFileAndTwiceIsSilent) {
    store().record(MeetingDecision::skipped, "m1", kDecisionT0);
    store().deleteAll();
    // The second call finds no file and must not throw.
    store().deleteAll();
    EXPECT_TRUE(store().answered(kDecisionT0).empty());
    EXPECT_FALSE(std::filesystem::exists(file()));
}

// No data folder gives the store no location: nothing may land in the working folder instead.
TEST_F(MeetingDecisionStoreTest, WithoutALocationNothingIsKeptAndNothingIsWrittenInTheWorkingFolder) {
    const auto previous = std::filesystem::current_path();
    // Makes the temporary folder the working folder, so a relative path built from the empty
    // location would land where the last line looks for it.
    std::filesystem::current_path(temp_.path());
    const MeetingDecisionStore nowhere{std::filesystem::path()};
    // Recording has to report that the answer is lost, while forgetting, deleting and reading have
    // nothing to do and stay quiet.
    EXPECT_THROW(nowhere.record(MeetingDecision::skipped, "m1", kDecisionT0), FileError);
    nowhere.forget("m1");
    nowhere.deleteAll();
    EXPECT_TRUE(nowhere.answered(kDecisionT0).empty());
    EXPECT_TRUE(nowhere.skipped(kDecisionT0).empty());
    // Goes back before the temporary folder is removed, as later tests would otherwise start in a
    // folder that is gone.
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::filesystem::is_empty(temp_.path()));
}

TEST_F(MeetingDecisionStoreTest, BadRecordsAreSkippedAndLoggedWhileTheGoodOnesSurviveTheNextRecord) {
    std::filesystem::create_directories(folder());
    // One good record, one with an unknown decision and one whose time has a fraction of a second,
    // where the format wants whole seconds.
    testing::writeText(file(), R"({"good":{"decision":"skipped","at":"2026-03-01T14:05:09Z"},)"
                               R"("maybe":{"decision":"maybe","at":"2026-03-01T14:05:09Z"},)"
                               R"("fraction":{"decision":"skipped","at":"2026-03-01T14:05:09.250Z"}})");
    const LogCapture log;

    EXPECT_EQ(store().skipped(kDecisionT0), std::set<std::string>{"good"});
    EXPECT_TRUE(log.contains("maybe"));
    EXPECT_TRUE(log.contains("fraction"));

    // Recording rewrites the file from the records that could be read. "good" has to come through,
    // so a bad neighbour doesn't cost the valid answers.
    store().record(MeetingDecision::recording, "new", kDecisionT0 + 1s);
    EXPECT_EQ(store().answered(kDecisionT0 + 1s), (std::set<std::string>{"good", "new"}));
}

// The text is used only when directory is false.
struct UnreadableCase {
    const char* name;
    bool directory;
    const char* text;
};

class UnreadableDecisionsTest : public MeetingDecisionStoreTest,
                                public ::testing::WithParamInterface<UnreadableCase> {
  protected:
    void makeUnreadable() const {
        std::filesystem::create_directories(folder());
        if (GetParam().directory) {
            std::filesystem::create_directory(file());
        } else {
            testing::writeText(file(), GetParam().text);
        }
    }
};

// The old contents are moved to a ".unreadable" name and not overwritten, then a new file is
// started with just the new answer. The directory case shows that this works by renaming, whatever
// sits at the path.
TEST_P(UnreadableDecisionsTest, AnUnreadableFileReadsAsNoAnswersAndIsSetAsideBeforeTheNextRecord) {
    makeUnreadable();
    EXPECT_TRUE(store().answered(kDecisionT0).empty());

    store().record(MeetingDecision::skipped, "m1", kDecisionT0);

    EXPECT_TRUE(std::filesystem::exists(folder() / "meeting-decisions.json.unreadable"));
    EXPECT_EQ(store().skipped(kDecisionT0), std::set<std::string>{"m1"});
}

TEST_P(UnreadableDecisionsTest, ASecondUnreadableFileIsSetAsideUnderTheNextFreeName) {
    makeUnreadable();
    store().record(MeetingDecision::skipped, "m1", kDecisionT0);
    // The store has put a good file here by now. It has to go, because a directory can't be
    // created where a file stands.
    std::filesystem::remove(file());
    makeUnreadable();

    store().record(MeetingDecision::skipped, "m2", kDecisionT0);

    // The first set-aside file still holds the plain name, so this one gets ".1" and nothing kept
    // earlier is replaced.
    EXPECT_TRUE(std::filesystem::exists(folder() / "meeting-decisions.json.unreadable.1"));
    EXPECT_EQ(store().skipped(kDecisionT0), std::set<std::string>{"m2"});
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableDecisionsTest,
                         ::testing::Values(UnreadableCase{"garbled", false, "{\"m1\": {"},
                                           UnreadableCase{"notAnObject", false, "[1, 2]"},
                                           UnreadableCase{"directory", true, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeetingDecisionStoreTest, AFileNestedTooDeepReadsAsNoAnswersAndIsSetAsideBeforeTheNextRecord) {
    for (const auto& c :
         testing::tooDeepVersionsOf(R"({"m1":{"decision":"recording","at":"2026-03-01T14:05:09Z"}})")) {
        // Clears the set-aside file of the previous round too. Otherwise the check below would
        // find the old one and pass without proving anything.
        std::filesystem::remove_all(folder());
        testing::writeText(file(), c.text);
        EXPECT_TRUE(store().answered(kDecisionT0).empty()) << c.name;

        store().record(MeetingDecision::skipped, "m2", kDecisionT0);

        EXPECT_TRUE(std::filesystem::exists(folder() / "meeting-decisions.json.unreadable")) << c.name;
        EXPECT_EQ(store().skipped(kDecisionT0), std::set<std::string>{"m2"}) << c.name;
    }
}

// Runs `record` where the folder cannot be changed: as an unprivileged child when the tests run as
// root (root may rename anywhere), else in this process. True when `record` threw.
bool recordFailsInReadOnlyFolder(const MeetingDecisionStore& store, const std::filesystem::path& folder) {
    // Renaming or creating a file needs write permission on the folder, which nobody has now. Read
    // and execute stay for everyone, so the unprivileged child can still open the file.
    std::filesystem::permissions(
        folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                    std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                    std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    // Catches FileError alone; another exception isn't the failure that is expected here.
    const auto attempt = [&] {
        try {
            store.record(MeetingDecision::skipped, "m1", kDecisionT0);
            return false;
        } catch (const FileError&) {
            return true;
        }
    };
    if (::geteuid() != 0) {
        return attempt();
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, since after setuid the process no longer has the right to change
        // it. The child leaves through _exit, so it doesn't run the parent's exit handlers or
        // remove the shared temporary folder. Status 0 means that record threw; a failed drop of
        // rights gives 1 and so fails the test.
        const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(dropped && attempt() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The exit status means something only after a normal exit, so a child killed by a signal
    // counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(MeetingDecisionStoreTest, WhenAnUnreadableFileCannotBeSetAsideRecordFailsAndTheFileStays) {
    std::filesystem::create_directories(folder());
    testing::writeText(file(), "garbled");
    // The child runs as another user: it needs to pass through the temporary folder and, below, to
    // read the file. Without these rights it would fail for a different reason than the one under
    // test.
    std::filesystem::permissions(temp_.path(), std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    std::filesystem::permissions(file(), std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);

    EXPECT_TRUE(recordFailsInReadOnlyFolder(store(), folder()));

    // Gives the owner write access again, without which the folder's contents couldn't be removed
    // at the end.
    std::filesystem::permissions(folder(), std::filesystem::perms::owner_all);
    EXPECT_EQ(testing::readText(file()), "garbled");
    EXPECT_FALSE(std::filesystem::exists(folder() / "meeting-decisions.json.unreadable"));
}

TEST_F(MeetingDecisionStoreTest, AWriterKilledMidLoopNeverLeavesAnUnparsableFile) {
    // The signal to kill comes after the first record in round 0 and after the tenth in round 9,
    // so the kill meets the writer at varying points. The file stays from round to round, so later
    // writers replace an existing one.
    for (int round = 0; round < 10; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            for (int index = 0;; ++index) {
                // The ids repeat after 50, which bounds the size of the file while the times keep
                // changing its contents.
                store().record(MeetingDecision::skipped, "m" + std::to_string(index % 50),
                               kDecisionT0 + std::chrono::seconds(index));
                if (index == round) {
                    (void)::write(ready[1], "x", 1);
                }
            }
        }
        ::close(ready[1]);
        char byte = 0;
        // Waits until the child has finished at least one write, so there is a file to check. The
        // parent has closed its own write end, so if the child dies early the read returns 0 and
        // fails the test, where it would otherwise block.
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(ready[0]);

        // Parsing without exceptions gives a discarded value for broken text, so the failure can
        // name its round. The kill may cost the newest answer, but what is on disk must be a
        // complete file.
        const auto json = nlohmann::json::parse(testing::readText(file()), nullptr, false);
        ASSERT_FALSE(json.is_discarded()) << "round " << round;
        EXPECT_TRUE(json.is_object());
    }
}

}  // namespace
}  // namespace ruzovired
