/*
 * Drives a log that appends lines to a live file and, when the next line would pass a byte limit,
 * moves that file into a numbered chain. The fixture gives each test a new temporary folder and a
 * clock fixed at one instant, so the expected bytes are exact. Events are timestamped and read
 * back after a flush, while text breadcrumbs are written bare and often read as soon as record
 * returns. The tests also cover folder modes, failed rolls, many threads and a file cut short by a
 * size limit.
 */
#include "diagnostics/RotatingFileLog.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/TempDir.h"
#include "common/TextFiles.h"
#include "diagnostics/LogEvent.h"
#include "support/XdgPaths.h"

namespace ruzovired {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using testing::linesOf;
using testing::modeOf;
using testing::readText;
using testing::writeText;

const system_clock::time_point kLogInstant = sys_days{year{2025} / 3 / 5} + 14h + 7min + 9s + 123ms;
// 24 bytes of timestamp, a blank, 14 bytes of event name and a line end make 40. The limits and
// prefills below are worked out from this length, so a change to the line format changes them too.
const std::string kStartedLine = "2025-03-05T14:07:09.123Z captureStarted\n";  // 40 bytes

class RotatingFileLogTest : public ::testing::Test {
  protected:
    RotatingFileLog makeLog(std::int64_t maxBytes = RotatingFileLog::defaultMaxBytes,
                            int maxFiles = RotatingFileLog::defaultMaxFiles) {
        return RotatingFileLog(dir, maxBytes, maxFiles, [] { return kLogInstant; });
    }
    fs::path file(const std::string& name) const { return dir / name; }
    fs::path live() const { return file("ruzovired.log"); }
    std::string numbered(int n) const { return readText(file("ruzovired." + std::to_string(n) + ".log")); }
    bool exists(const std::string& name) const { return fs::exists(file(name)); }

    // Must stay declared before dir, whose initializer calls temp.path(); members are initialized
    // in declaration order.
    testing::TempDir temp;
    fs::path dir = temp.path() / "support" / "Logs";
};

TEST_F(RotatingFileLogTest, CreatesAPrivateFolderAndAPrivateLiveFile) {
    auto log = makeLog();
    EXPECT_TRUE(log.directoryAvailable());
    EXPECT_EQ(log.directory(), dir);
    EXPECT_EQ(log.liveFileURL(), dir / "ruzovired.log");
    EXPECT_EQ(log.crashLogURL(), dir / "crash.log");
    EXPECT_EQ(modeOf(dir), 0700u);
    // Neither level exists beforehand, so the log creates the parent too, and it has to be as
    // private as the folder itself.
    EXPECT_EQ(modeOf(dir.parent_path()), 0700u);

    log.record(LogEvent::captureStarted());
    log.flush();
    EXPECT_EQ(readText(live()), kStartedLine);
    EXPECT_EQ(modeOf(live()), 0600u);
}

TEST_F(RotatingFileLogTest, AnExistingFolderKeepsItsMode) {
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms(0755));
    auto log = makeLog();
    EXPECT_TRUE(log.directoryAvailable());
    EXPECT_EQ(modeOf(dir), 0755u);
}

TEST_F(RotatingFileLogTest, AFolderThatIsAFileIsUnavailableAndWritesAreLostQuietly) {
    fs::create_directories(dir.parent_path());
    writeText(dir, "not a folder");
    auto log = makeLog();
    EXPECT_FALSE(log.directoryAvailable());
    log.record(LogEvent::captureStarted());
    log.record("breadcrumb");
    log.flush();
    // The file in the folder's place must come through untouched, and none of the calls above may
    // throw.
    EXPECT_EQ(readText(dir), "not a folder");
}

TEST_F(RotatingFileLogTest, LineEndsInsideTextBecomeSpaces) {
    auto log = makeLog();
    // No flush follows, because a text breadcrumb is on disk by the time record returns. Each
    // line-end byte becomes one blank, so the pair after "a" leaves two.
    log.record("a\r\nb\nc\rd");
    EXPECT_EQ(readText(live()), "a  b c d\n");
}

// The live file already holds `prefill` bytes when the log starts; one 40-byte event follows.
struct BoundaryCase {
    std::int64_t prefill;
    bool rolls;
};

TEST_F(RotatingFileLogTest, RollsOnlyWhenTheLineWouldPassTheLimit) {
    constexpr std::int64_t kMax = 100;
    // With a limit of 100, 60 + 40 = 100 just fits and stays, while 61 + 40 = 101 rolls.
    for (const auto& c :
         {BoundaryCase{kMax - 40, false}, BoundaryCase{kMax - 39, true}, BoundaryCase{0, false}}) {
        SCOPED_TRACE(c.prefill);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string before(static_cast<std::size_t>(c.prefill), 'x');
        if (c.prefill > 0) {
            writeText(live(), before);
        }
        auto log = makeLog(kMax);
        log.record(LogEvent::captureStarted());
        log.flush();
        if (c.rolls) {
            EXPECT_EQ(numbered(1), before);
            EXPECT_EQ(readText(live()), kStartedLine);
        } else {
            EXPECT_FALSE(exists("ruzovired.1.log"));
            EXPECT_EQ(readText(live()), before + kStartedLine);
        }
    }
}

TEST_F(RotatingFileLogTest, AnOversizedLineGoesWholeIntoAnEmptyFileAndTheNextLineRolls) {
    fs::create_directories(dir);
    // Rolling an empty file would gain nothing, so 40 bytes go in whole despite the limit of 10.
    // The second event then finds 40 bytes there and rolls.
    writeText(live(), "");
    auto log = makeLog(10);
    log.record(LogEvent::captureStarted());
    log.flush();
    EXPECT_FALSE(exists("ruzovired.1.log"));
    EXPECT_EQ(readText(live()), kStartedLine);

    log.record(LogEvent::captureStarted());
    log.flush();
    EXPECT_EQ(numbered(1), kStartedLine);
    EXPECT_EQ(readText(live()), kStartedLine);
}

// Every line passes the 1-byte limit, so each one after the first rolls the files.
struct ChainCase {
    int maxFiles;
    std::int64_t maxBytes;
};

TEST_F(RotatingFileLogTest, RollingShiftsTheChainAndKeepsMaxFilesFiles) {
    for (const auto& c :
         {ChainCase{5, 1}, ChainCase{2, 1}, ChainCase{1, 1}, ChainCase{0, 0}, ChainCase{-3, -7}}) {
        SCOPED_TRACE(c.maxFiles);
        fs::remove_all(dir);
        auto log = makeLog(c.maxBytes, c.maxFiles);
        // The live file counts as one of the kept files, and limits below 1 are raised to 1: the
        // pair -3 and -7 acts like 1 and 1.
        const int kept = std::max(c.maxFiles, 1);
        EXPECT_EQ(log.maxFiles(), kept);
        EXPECT_EQ(log.maxBytes(), std::max<std::int64_t>(c.maxBytes, 1));
        for (int i = 1; i <= 7; ++i) {
            log.record("L" + std::to_string(i));
        }
        EXPECT_EQ(readText(live()), "L7\n");
        for (int n = 1; n < kept; ++n) {
            // With five files, seven lines leave L7 live and L6 to L3 in files 1 to 4; L1 and L2
            // have been dropped.
            EXPECT_EQ(numbered(n), "L" + std::to_string(7 - n) + "\n");
        }
        EXPECT_FALSE(exists("ruzovired." + std::to_string(kept) + ".log"));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), kept);
    }
}

TEST_F(RotatingFileLogTest, AFailedRollDropsEventsButStillAppendsBreadcrumbs) {
    // A non-empty folder in the place of file 1 can be neither removed nor replaced by the live file.
    fs::create_directories(dir / "ruzovired.1.log" / "blocker");
    // 4 bytes under a limit of 5, so both following lines call for a roll that cannot succeed. The
    // event is dropped, but the breadcrumb goes past the limit into the live file.
    writeText(live(), "old\n");
    auto log = makeLog(5, 2);
    log.record(LogEvent::captureStarted());
    log.record("crumb");
    log.flush();
    EXPECT_EQ(readText(live()), "old\ncrumb\n");
}

TEST_F(RotatingFileLogTest, LinesFromManyThreadsLandWholeAndInEachThreadsOrder) {
    constexpr int kThreads = 8;
    constexpr int kEvents = 1000;
    auto log = makeLog();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&log, t] {
            for (int i = 0; i < kEvents; ++i) {
                // The number carries both the thread and its position: 3005 is event 5 of thread
                // 3. The checks below split it again with division and remainder.
                log.record(
                    LogEvent::recordingsFolderReconciled(LogEvent::ReconcileOutcome::moved, t * kEvents + i));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    log.flush();

    const std::string prefix = "2025-03-05T14:07:09.123Z recordingsFolderReconciled outcome=moved moved=";
    const auto lines = linesOf(readText(live()));
    // All 8,000 lines are looked for in the live file, so the default size limit must be large
    // enough to hold them without a roll.
    ASSERT_EQ(lines.size(), std::size_t{kThreads * kEvents});
    std::vector<int> next(kThreads, 0);
    for (const auto& line : lines) {
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        const int value = std::stoi(line.substr(prefix.size()));
        // stoi stops at the first character that is not a digit, so converting back catches a
        // second line glued to the number.
        ASSERT_EQ(std::to_string(value), line.substr(prefix.size())) << line;
        const int thread = value / kEvents;
        // Threads may interleave freely, but each one's numbers must rise by one without gaps,
        // which a counter per thread checks.
        ASSERT_EQ(value % kEvents, next[thread]++) << line;
    }
}

TEST_F(RotatingFileLogTest, TheWrittenCountStartsAtTheLiveFileSize) {
    fs::create_directories(dir);
    writeText(live(), std::string(60, 'x'));
    {
        auto log = makeLog(100);
        // There is no flush here: the line has to reach the file before the end of this scope
        // finishes destroying the log.
        log.record(LogEvent::captureStarted());  // 60 + 40: fits
    }
    auto reopened = makeLog(100);
    reopened.record("y");  // 100 + 2: rolls
    EXPECT_EQ(numbered(1), std::string(60, 'x') + kStartedLine);
    EXPECT_EQ(readText(live()), "y\n");
}

TEST_F(RotatingFileLogTest, ABreadcrumbGivesUpAfterItsWaitWhileTheQueueIsStuck) {
    fs::create_directories(dir);
    // Opening a pipe for writing blocks until a reader comes: the log's queue is stuck on it.
    ASSERT_EQ(::mkfifo(live().c_str(), 0600), 0);
    auto log = makeLog();
    const auto wait = 20ms;
    const auto start = steady_clock::now();
    log.record("stuck", wait);
    const auto waited = steady_clock::now() - start;

    // Opening the read end releases the blocked writer. O_NONBLOCK keeps this open from waiting
    // for a writer in turn.
    const int reader = ::open(live().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // Waits until the line is in the pipe, as the non-blocking read below would not wait for it.
    // The breadcrumb is still written although record stopped waiting.
    log.flush();
    char buffer[64] = {};
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    EXPECT_GE(waited, wait);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "stuck\n");
}

// In a child process, since the size limit holds for the whole process: two 40-byte lines under a
// 60-byte file limit, so only part of the second fits.
[[noreturn]] void writeTwoLinesUnderAFileLimit(const fs::path& dir) {
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail or come back short, which the log then has to handle.
    std::signal(SIGXFSZ, SIG_IGN);
    {
        RotatingFileLog log(dir, RotatingFileLog::defaultMaxBytes, 5, [] { return kLogInstant; });
        // The first line takes 40 of the 60 bytes, so 20 bytes of the second could land before the
        // limit stops it.
        const rlimit limit{60, 60};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        log.record(LogEvent::captureStarted());
        log.record(LogEvent::captureStarted());
        log.flush();
    }
    // std::exit does not destroy local objects, so the inner scope closes the log first. Code 0 is
    // what the parent test expects.
    std::exit(0);
}

TEST_F(RotatingFileLogTest, ALineCutShortByTheFileLimitLeavesNoFragmentBehind) {
    EXPECT_EXIT(writeTwoLinesUnderAFileLimit(dir), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(readText(live()), kStartedLine);
}

TEST(RotatingFileLog, DefaultDirectoryIsTheOverrideOrTheUsersLogsFolder) {
    EXPECT_EQ(RotatingFileLog::defaultDirectory(fs::path("/srv/support")), fs::path("/srv/support/Logs"));
    EXPECT_EQ(RotatingFileLog::defaultDirectory(), xdg::logsDir());
}

TEST(RotatingFileLog, TimestampsAreUtcWithMilliseconds) {
    EXPECT_EQ(RotatingFileLog::timestamp(kLogInstant), "2025-03-05T14:07:09.123Z");
    // The microseconds are cut, not rounded: .999999 stays .999 and does not carry into the next
    // year.
    EXPECT_EQ(RotatingFileLog::timestamp(sys_days{year{2024} / 12 / 31} + 23h + 59min + 59s + 999999us),
              "2024-12-31T23:59:59.999Z");
}

}  // namespace
}  // namespace ruzovired
