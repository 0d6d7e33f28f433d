// The loop thread of a sound-server connection, paced: it sleeps through what its descriptors have
// for it until its next pass, and a catch-up brings that pass forward.

#include "capture/pulse/PulseLoopThread.h"

#include <gtest/gtest.h>
#include <pulse/mainloop-api.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "common/Patience.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;

// A pipe the loop watches, counting the times it found something to read, and a paced loop whose
// next pass is an hour away.
class PacedLoopTest : public ::testing::Test {
  protected:
    PacedLoopTest() {
        EXPECT_EQ(::pipe(fds_.data()), 0);
        std::lock_guard hold(loop_);
        pa_mainloop_api* api = loop_.api();
        event_ = api->io_new(api, fds_[0], PA_IO_EVENT_INPUT, readable, this);
        loop_.pace([this] { ++passes_; });
        loop_.paceUntil(PulseLoopThread::Clock::now() + 1h);
    }
    ~PacedLoopTest() override {
        {
            std::lock_guard hold(loop_);
            loop_.api()->io_free(event_);
            loop_.stopPacing();
        }
        ::close(fds_[0]);
        ::close(fds_[1]);
    }

    static void readable(pa_mainloop_api* /*api*/, pa_io_event* /*event*/, int fd,
                         pa_io_event_flags_t /*flags*/, void* userdata) {
        std::array<char, 64> bytes{};
        if (::read(fd, bytes.data(), bytes.size()) > 0) {
            ++static_cast<PacedLoopTest*>(userdata)->reads_;
        }
    }
    void send() { ASSERT_EQ(::write(fds_[1], "x", 1), 1); }

    PulseLoopThread loop_{"paced-test"};
    std::array<int, 2> fds_{-1, -1};
    pa_io_event* event_ = nullptr;
    std::atomic<int> reads_{0};
    std::atomic<int> passes_{0};
};

TEST_F(PacedLoopTest, APacedLoopSleepsThroughWhatArrivesUntilACatchUpTakesItAll) {
    send();
    // Nothing may happen here: a short window of its own, not a wait for something to come.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(reads_.load(), 0) << "the loop woke for a descriptor before its pass";

    const int passesBefore = passes_.load();
    ASSERT_TRUE(loop_.catchUp(testing::kPatience));
    EXPECT_EQ(reads_.load(), 1);
    EXPECT_EQ(passes_.load(), passesBefore + 1) << "the reader runs once the pass has taken everything";
}

TEST_F(PacedLoopTest, AnUnpacedLoopWakesForEveryEventAndACatchUpReturnsAtOnce) {
    {
        std::lock_guard hold(loop_);
        loop_.stopPacing();
    }
    EXPECT_TRUE(loop_.catchUp(0ms));
    send();
    const auto deadline = std::chrono::steady_clock::now() + testing::kPatience;
    while (reads_.load() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(reads_.load(), 1);
}

TEST_F(PacedLoopTest, SomeoneWaitingForAReplyWakesAPacedLoopForEveryEvent) {
    const PulseLoopThread::Awake awake(loop_);
    send();
    const auto deadline = std::chrono::steady_clock::now() + testing::kPatience;
    while (reads_.load() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(reads_.load(), 1);
}

}  // namespace
}  // namespace ruzovired
