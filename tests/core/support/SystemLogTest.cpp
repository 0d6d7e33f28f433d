#include "support/SystemLog.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "common/LogCapture.h"
#include "common/TempDir.h"
#include "support/AtomicFile.h"
#include "support/JournaldSystemLogSink.h"
#include "support/StandardErrorSystemLogSink.h"
#include "support/doubles/CapturingSystemLogSink.h"

namespace ruzovired {
namespace {

class SystemLogTest : public ::testing::Test {
  protected:
    testing::LogCapture log_;
};

TEST_F(SystemLogTest, EachLevelReachesTheSinkWithItsCategoryOnOneLine) {
    SystemLog log("upload");
    log.debug("d");
    log.info("line one\nline two");
    log.notice("a\r\nb");
    log.warning("w");
    log.error("e");
    log.fault("f");
    using L = SystemLogLevel;
    std::vector<CapturingSystemLogSink::Entry> expected = {
        {L::debug, "upload", "d"},     {L::info, "upload", "line one line two"},
        {L::notice, "upload", "a  b"}, {L::warning, "upload", "w"},
        {L::error, "upload", "e"},     {L::fault, "upload", "f"},
    };
    EXPECT_EQ(log_.entries(), expected);
}

TEST_F(SystemLogTest, ReplacingTheSinkReturnsTheOneInPlace) {
    auto other = std::make_shared<CapturingSystemLogSink>();
    EXPECT_EQ(SystemLog::setSinkForTesting(other), log_.sink());
    SystemLog("auth").info("to the other");
    EXPECT_EQ(SystemLog::setSinkForTesting(log_.sink()), other);
    EXPECT_TRUE(log_.entries().empty());
    EXPECT_EQ(other->messages(), std::vector<std::string>{"to the other"});
}

TEST_F(SystemLogTest, ThreadsMayLogWhileTheSinkIsReplaced) {
    auto other = std::make_shared<CapturingSystemLogSink>();
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([] {
                SystemLog log("threads");
                for (int i = 0; i < 200; ++i) {
                    log.info("x");
                }
            });
        }
        for (int i = 0; i < 50; ++i) {
            SystemLog::setSinkForTesting(i % 2 == 0 ? other : log_.sink());
        }
    }
    EXPECT_EQ(log_.entries().size() + other->entries().size(), 800u);
}

// Without journald the log goes to standard error; what a private argument stands for never shows.
TEST(StandardErrorSystemLogSink, WritesLevelCategoryAndMessageWithPrivateValuesHidden) {
    testing::TempDir dir;
    auto path = dir / "stderr";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    {
        auto previous = SystemLog::setSinkForTesting(std::make_shared<StandardErrorSystemLogSink>(fd));
        SystemLog log("pairing");
        log.warning("signed in as " + SystemLog::privateText("ada@example.com") + "\nnext");
        log.info("done");
        SystemLog::setSinkForTesting(previous);
    }
    ::close(fd);
    EXPECT_EQ(readFileIfExists(path),
              "warning [pairing] signed in as <private> next\n"
              "info [pairing] done\n");
}

TEST(JournaldSystemLogSink, SendsMessagePriorityIdentifierAndCategory) {
    const std::pair<SystemLogLevel, const char*> priorities[] = {
        {SystemLogLevel::debug, "PRIORITY=7"},  {SystemLogLevel::info, "PRIORITY=6"},
        {SystemLogLevel::notice, "PRIORITY=5"}, {SystemLogLevel::warning, "PRIORITY=4"},
        {SystemLogLevel::error, "PRIORITY=3"},  {SystemLogLevel::fault, "PRIORITY=2"},
    };
    for (const auto& [level, priority] : priorities) {
        std::vector<std::string> expected = {"MESSAGE=100% done", priority,
                                             "SYSLOG_IDENTIFIER=ai.brenvale.ruzovired", "CATEGORY=storage"};
        EXPECT_EQ(JournaldSystemLogSink::fields(level, "storage", "100% done"), expected);
    }
}

}  // namespace
}  // namespace ruzovired
