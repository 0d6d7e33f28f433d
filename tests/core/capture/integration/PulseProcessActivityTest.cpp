// Which applications use audio, read from a real sound server.

#include "capture/pulse/PulseProcessActivity.h"

#include <gtest/gtest.h>
#include <pulse/introspect.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "capture/SystemAudioTap.h"
#include "common/PulseTestServer.h"
#include "common/TempDir.h"
#include "support/BundleIdentifier.h"

namespace ruzovired {
namespace {

// Linux keeps one folder per thread in /proc/self/task, named after the thread's id.
std::set<std::string> threadsOfThisProcess() {
    std::set<std::string> threads;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        threads.insert(entry.path().filename().string());
    }
    return threads;
}

// Every time the threads gave up the processor (waiting or preempted), as the kernel counts it.
std::uint64_t switchesOf(const std::set<std::string>& threads) {
    std::uint64_t switches = 0;
    for (const auto& thread : threads) {
        // A thread that has ended has no status file any more: the stream fails to open, the loop
        // reads no line and the thread adds nothing to the sum.
        std::ifstream status("/proc/self/task/" + thread + "/status");
        std::string line;
        while (std::getline(status, line)) {
            // Matches two lines of the status file, the voluntary and the nonvoluntary switches,
            // and both are added. The number follows a tab after the colon, which stoull skips.
            if (line.find("ctxt_switches:") != std::string::npos) {
                switches += std::stoull(line.substr(line.find(':') + 1));
            }
        }
    }
    return switches;
}

// An activity reader and the threads it started: its sound server connection's loop.
struct WatchedActivity {
    // The thread list is taken before `activity` is built, and the body then lists the threads
    // again. Whatever is new was started in between, so no other thread may be started while this
    // constructor runs.
    WatchedActivity() : before(threadsOfThisProcess()) {
        for (const auto& thread : threadsOfThisProcess()) {
            if (before.count(thread) == 0) {
                loop.insert(thread);
            }
        }
    }

    // Whether one read left the loop thread asleep: the server was not asked.
    bool readAsksNothing() {
        // A sleeping thread's count stands still, while one woken to handle a reply adds to it
        // when it goes back to sleep. Equal counts around the read therefore mean that the loop
        // had nothing to do. An unrelated event can also wake the loop, so callers poll this
        // instead of trusting one try.
        const auto switches = switchesOf(loop);
        const auto ids = activity.readActiveInputBundleIDs();
        return ids.has_value() && switchesOf(loop) == switches;
    }

    bool reads(const std::string& id) {
        const auto ids = activity.readActiveInputBundleIDs();
        // False when the id is absent and also when the read itself failed.
        return ids && ids->count(id) == 1;
    }

    // Members are initialized in the order they are declared, so `before` has to stay above
    // `activity`. Swapped, the loop thread would already be in the first list and `loop` would
    // stay empty.
    const std::set<std::string> before;
    PulseProcessActivity activity;
    std::set<std::string> loop;
};

// The server's index of this process's own connections (application.process.id is this process).
std::vector<std::uint32_t> clientsOfThisProcess() {
    std::vector<std::uint32_t> clients;
    std::istringstream lines(testing::run({"pactl", "list", "clients"}));
    const std::string self = "application.process.id = \"" + std::to_string(::getpid()) + "\"";
    std::string line;
    // Remembers the number from the latest client heading, since the process id stands on a later
    // line of the same client's block.
    std::uint32_t client = 0;
    while (std::getline(lines, line)) {
        // rfind with position 0 tests for a prefix. The heading's fixed part is 8 characters long,
        // so "Client #42" leaves "42" to convert.
        if (line.rfind("Client #", 0) == 0) {
            client = static_cast<std::uint32_t>(std::stoul(line.substr(8)));
        } else if (line.find(self) != std::string::npos) {
            clients.push_back(client);
        }
    }
    return clients;
}

// Three kinds of stream run at once: playback, recording from the microphone, and this process's
// own tap, which records a monitor. The first two must be reported by application, and the tap
// must not count as input.
TEST(PulseProcessActivityTest, RunningStreamsAreSeenByTheirApplication) {
    ORVIK_REQUIRE_PULSE_SERVER(server);
    testing::PulseServerLock lock(server);
    testing::TempDir temp;
    const auto tone = testing::toneFile(temp.path(), 440, 30);
    auto tap = SystemAudioTap::makeSystem();
    tap->start();
    testing::ChildProcess player({"paplay", "--device=call_out", tone.string()});
    testing::ChildProcess recorder({"parecord", "--device=mic", (temp / "plain.wav").string()});
    // PULSE_PROP gives this recorder an application id, which is reported in place of the binary
    // name. The plain recorder above has none set and shows up as pacat.
    testing::ChildProcess caller({"parecord", "--device=mic", (temp / "caller.wav").string()},
                                 {{"PULSE_PROP", "application.id=org.example.caller"}});

    PulseProcessActivity activity;
    std::set<std::string> input;
    std::set<std::string> output;
    // The child processes connect in their own time, so the answers are polled until all three
    // streams appear in the same round. The sets live outside the lambda so that the checks below
    // see the last reading.
    const bool seen = testing::pollUntil([&] {
        input = activity.activeInputBundleIDs();
        output = activity.activeOutputBundleIDs();
        // parecord and paplay are both the program pacat, which is their process binary.
        return input.count("pacat") == 1 && input.count("org.example.caller") == 1 &&
               output.count("pacat") == 1;
    });
    tap->stop();

    EXPECT_TRUE(seen) << "input " << input.size() << ", output " << output.size();
    EXPECT_EQ(input.count(std::string(kBundleIdentifier)), 0U) << "recording a monitor is not input";
    EXPECT_EQ(output.count("org.example.caller"), 0U) << "a recorder is no output";
}

TEST(PulseProcessActivityTest, NothingRecordingIsAnEmptyAnswerNotAFailedRead) {
    ORVIK_REQUIRE_PULSE_SERVER(server);
    testing::PulseServerLock lock(server);

    PulseProcessActivity activity;
    const auto input = activity.readActiveInputBundleIDs();

    ASSERT_TRUE(input.has_value());
    // The streamed message is evaluated only when the check fails, and then the set is not empty,
    // so dereferencing begin() is valid.
    EXPECT_TRUE(input->empty()) << input->size() << " inputs, first " << *input->begin();
}

// Has the server drop one of its connections, as it drops a client that stopped answering.
void dropConnection(std::uint32_t client) {
    // Uses a connection of its own, so the one being dropped plays no part in the request. The
    // callback captures nothing and so can be passed as a C function pointer; it reaches `dropped`
    // through the user data pointer. It completes the reply whatever the success value is.
    PulseConnection server("test-dropper");
    PulseConnection::Reply dropped(server);
    server.await("pa_context_kill_client", dropped, [&](pa_context* context) {
        return pa_context_kill_client(
            context, client,
            [](pa_context* /*context*/, int /*success*/, void* reply) {
                static_cast<PulseConnection::Reply*>(reply)->complete();
            },
            &dropped);
    });
}

// Goes through a quiet server, a stream that starts, the same stream running on, and its end. A
// change must lead to a new reading, and the steady stretches between must cost the server
// nothing.
TEST(PulseProcessActivityTest, AnUnchangedInputAnswerIsKeptWithoutAskingTheServerAndEachChangeIsReadAgain) {
    ORVIK_REQUIRE_PULSE_SERVER(server);
    testing::PulseServerLock lock(server);
    testing::TempDir temp;
    WatchedActivity watched;
    ASSERT_FALSE(watched.loop.empty()) << "the reader started no loop thread";

    EXPECT_TRUE(testing::pollUntil([&] { return watched.readAsksNothing(); }))
        << "every read asked the server";
    {
        // The inner scope bounds the recorder's life: leaving it destroys the ChildProcess, and
        // the check after it waits for the stream to vanish from the answer.
        testing::ChildProcess caller({"parecord", "--device=mic", (temp / "caller.wav").string()},
                                     {{"PULSE_PROP", "application.id=org.example.caller"}});
        EXPECT_TRUE(testing::pollUntil([&] { return watched.reads("org.example.caller"); }))
            << "a record stream that started was not read";
        EXPECT_TRUE(testing::pollUntil([&] { return watched.readAsksNothing(); }))
            << "a running stream made every read ask the server";
        // The reads above showed that the server is left alone; this one shows that the kept
        // answer still names the running stream.
        EXPECT_TRUE(watched.reads("org.example.caller"));
    }
    EXPECT_TRUE(testing::pollUntil([&] { return !watched.reads("org.example.caller"); }))
        << "a record stream that ended was still read";
}

TEST(PulseProcessActivityTest, AKeptAnswerIsReadAgainOverANewConnectionOnceTheServerDroppedTheOldOne) {
    ORVIK_REQUIRE_PULSE_SERVER(server);
    testing::PulseServerLock lock(server);
    testing::TempDir temp;
    WatchedActivity watched;
    // The answer must already be a kept one before the connection is dropped, or the test would
    // show nothing about stale answers.
    ASSERT_TRUE(testing::pollUntil([&] { return watched.readAsksNothing(); }));

    // A dropped connection reports no change: the stream that starts after it must still be read.
    const auto clients = clientsOfThisProcess();
    ASSERT_FALSE(clients.empty()) << "the server lists no connection of this process";
    // The client list does not tell which connection belongs to the reader, so all of this
    // process's connections are dropped. The list is taken once, beforehand: dropConnection opens
    // connections from this same process, and they must not become targets.
    for (const auto& client : clients) {
        dropConnection(client);
    }
    testing::ChildProcess caller({"parecord", "--device=mic", (temp / "caller.wav").string()},
                                 {{"PULSE_PROP", "application.id=org.example.caller"}});

    EXPECT_TRUE(testing::pollUntil([&] { return watched.reads("org.example.caller"); }))
        << "the answer kept from before the connection dropped was still given";
}

}  // namespace
}  // namespace ruzovired
