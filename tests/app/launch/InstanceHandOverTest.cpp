/*
 * Exercises the path from one launch to another: an election decides the role through a lock, the
 * first instance's server listens on the election's socket, and a forwarder sends URLs there and
 * waits for an answer. The server is served by the test thread's event loop, so whatever blocks on
 * it runs on another thread or in a child process. The fixture gathers what arrives in received
 * and handOvers, and captures the log for the tests that check what is or is not written there.
 */
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "LaunchTestSupport.h"
#include "common/LogCapture.h"
#include "common/TempDir.h"
#include "launch/InstanceElection.h"
#include "launch/InstanceForwarder.h"
#include "launch/InstanceProtocol.h"
#include "launch/InstanceServer.h"
#include "support/XdgPaths.h"

namespace ruzovired {
namespace {

const std::string kHandOverCallback = "orvik://auth-callback?code=x&state=y";

// A private runtime home, as $XDG_RUNTIME_DIR is.
class InstanceHandOver : public ::testing::Test {
  protected:
    InstanceHandOver() {
        testing::launchTestApplication();
        // Replaces the mode outright, so the folder is exactly 0700 whatever it was created with.
        std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }

    // Starts the first instance's server; returns its election, which holds the lock.
    InstanceElection listeningFirst() {
        auto first = InstanceElection::elect(runtime.path());
        EXPECT_EQ(first.role(), InstanceElection::Role::first);
        // Calls and URLs are counted apart, so a hand-over split in two would be noticed: sixteen
        // URLs sent together must give handOvers 1 and received 16.
        server = std::make_unique<InstanceServer>([this](std::vector<std::string> urls) {
            ++handOvers;
            received.insert(received.end(), urls.begin(), urls.end());
        });
        EXPECT_TRUE(server->listen(*first.socketPath()));
        return first;
    }

    // Forwards on a thread of its own while the loop serves, as a later launch would.
    bool forwardWhileServing(const std::filesystem::path& socket, std::vector<std::string> urls,
                             std::chrono::milliseconds limit = InstanceForwarder::answerLimit) {
        auto answer = std::async(std::launch::async, [socket, urls = std::move(urls), limit] {
            return InstanceForwarder::forward(socket, urls, limit);
        });
        // EXPECT is used because ASSERT cannot return from a function with a value. If the loop
        // gives up early, get() below still waits until forward has ended.
        EXPECT_TRUE(testing::turnLoopUntil(
            [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return answer.get();
    }

    // Declared before the server and so destroyed after it: the folder holding the socket outlives
    // the listener.
    testing::TempDir runtime;
    testing::LogCapture logs;
    std::unique_ptr<InstanceServer> server;
    std::vector<std::string> received;
    int handOvers = 0;
};

TEST_F(InstanceHandOver, theFirstLaunchHoldsTheLockAndALaterOneFindsItTaken) {
    auto first = InstanceElection::elect(runtime.path());
    EXPECT_EQ(first.role(), InstanceElection::Role::first);
    // Both elections happen in one process while the first is still alive, so the lock must also
    // conflict within a process. Per-process fcntl record locks would let the second one in.
    const auto later = InstanceElection::elect(runtime.path());
    EXPECT_EQ(later.role(), InstanceElection::Role::later);
    EXPECT_EQ(later.socketPath(), runtime.path() / "ai.brenvale.ruzovired" / "instance.sock");

    struct stat folder {};
    ASSERT_EQ(stat((runtime.path() / "ai.brenvale.ruzovired").c_str(), &folder), 0);
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so those must be
    // clear as well.
    EXPECT_EQ(folder.st_mode & 07777, 0700U);
}

TEST_F(InstanceHandOver, aLaunchWithoutAPrivateRuntimeFolderRunsAloneAndSaysSo) {
    const auto folder = runtime.path() / "ai.brenvale.ruzovired";
    std::filesystem::create_directory(folder);
    // Gives the folder mode 0750: the group's access alone is enough to make it unfit.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::group_exec);
    EXPECT_EQ(InstanceElection::elect(runtime.path()).role(), InstanceElection::Role::alone);
    EXPECT_EQ(InstanceElection::elect(std::nullopt).role(), InstanceElection::Role::alone);
    // One message comes from the folder open to the group and one from the launch given no folder
    // at all.
    EXPECT_EQ(logs.countContaining("instance: no private runtime folder"), 2);
}

TEST_F(InstanceHandOver, withoutARuntimeFolderLaunchesStillElectOneInstanceInTheirOwnFallback) {
    testing::TempDir parent;
    // Each launch works out the fallback for itself, so the same parent has to lead both to the
    // same folder. A new folder per call would make each of them the first.
    auto first = InstanceElection::elect(xdg::privateRuntimeFallback(parent.path()));
    EXPECT_EQ(first.role(), InstanceElection::Role::first);
    const auto later = InstanceElection::elect(xdg::privateRuntimeFallback(parent.path()));
    EXPECT_EQ(later.role(), InstanceElection::Role::later);
    EXPECT_EQ(later.socketPath(), first.socketPath());
}

TEST_F(InstanceHandOver, aLaterLaunchsCallbackReachesTheFirstAndItsQueryIsNeverLogged) {
    const auto first = listeningFirst();
    EXPECT_TRUE(forwardWhileServing(*first.socketPath(), {kHandOverCallback}));
    // The forwarder's answer and the handler's call are waited for separately, so the test assumes
    // no order between them.
    ASSERT_TRUE(testing::turnLoopUntil([&] { return handOvers == 1; }));
    EXPECT_EQ(received, std::vector<std::string>{kHandOverCallback});
    EXPECT_TRUE(logs.contains("instance: another launch handed over 1 URL(s)"));
    for (const auto& line : logs.messages()) {
        // The callback sent contains "code=x", so a log line quoting the whole URL would be caught
        // here.
        EXPECT_EQ(line.find("code="), std::string::npos) << line;
    }
}

TEST_F(InstanceHandOver, aLaterLaunchHandsOverAtMostSixteenURLsAndDropsThoseTooLongToSend) {
    const auto first = listeningFirst();
    // The prefix has 18 characters, so this URL is 18 + 8192 = 8210 bytes, past the 8192 that may
    // be sent. It must be dropped without using up one of the sixteen places: the twenty short
    // ones that follow are then cut to /0 through /15, where a wasted place would end the list at
    // /14.
    std::vector<std::string> urls{"https://a.example/" + std::string(8 * 1024, 'x')};
    for (int index = 0; index < 20; ++index) {
        urls.push_back("https://a.example/" + std::to_string(index));
    }
    EXPECT_TRUE(forwardWhileServing(*first.socketPath(), urls));
    ASSERT_TRUE(testing::turnLoopUntil([&] { return handOvers == 1; }));
    ASSERT_EQ(received.size(), 16U);
    EXPECT_EQ(received.front(), "https://a.example/0");
    EXPECT_EQ(received.back(), "https://a.example/15");
}

TEST_F(InstanceHandOver, aLaterLaunchGivesUpWhenNobodyAnswersWithinItsLimit) {
    // No server is started, so no loop has to turn and forward can run on this thread, with the
    // 300 ms limit bounding the wait.
    auto first = InstanceElection::elect(runtime.path());
    // The lock is held but nothing listens: the running instance is hung.
    EXPECT_FALSE(
        InstanceForwarder::forward(*first.socketPath(), {kHandOverCallback}, std::chrono::milliseconds(300)));
}

TEST_F(InstanceHandOver, aPeerOfAnotherUserIsClosedUnread) {
    if (getuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    // A socket others can reach, which the private folder never is: the uid check alone must hold.
    testing::TempDir open;
    std::filesystem::permissions(open.path(), std::filesystem::perms::all);
    server = std::make_unique<InstanceServer>([this](std::vector<std::string> urls) {
        ++handOvers;
        received.insert(received.end(), urls.begin(), urls.end());
    });
    const auto socketPath = open.path() / "instance.sock";
    ASSERT_TRUE(server->listen(socketPath));
    // Has to follow listen, which creates the socket file. Connecting needs write permission on
    // that file, so without this the other user would be stopped by the file system before the uid
    // check.
    chmod(socketPath.c_str(), 0777);

    // Encoded before the fork because building strings allocates memory, which the child must not
    // do.
    const std::string message = InstanceProtocol::encode({kHandOverCallback});
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The extra byte copies the terminating NUL; path and NUL together must fit in sun_path, which
    // has 108 bytes on Linux.
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.string().size() + 1);
    int result[2];
    ASSERT_EQ(pipe(result), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here: the parent has threads.
        char answer = 'n';
        // The group is changed first, since a process that has given up root may no longer change
        // it.
        if (setresgid(65534, 65534, 65534) == 0 && setresuid(65534, 65534, 65534) == 0) {
            const int connection = socket(AF_UNIX, SOCK_STREAM, 0);
            if (connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                // The server may close before the message is sent; without MSG_NOSIGNAL the
                // resulting SIGPIPE would kill the child before it reports.
                [[maybe_unused]] const auto sent =
                    send(connection, message.data(), message.size(), MSG_NOSIGNAL);
                char reply[4];
                answer = recv(connection, reply, sizeof reply, 0) > 0 ? 'a' : 'c';
            }
        }
        [[maybe_unused]] const auto written = write(result[1], &answer, 1);
        // Leaves without running the exit handlers and static destructors inherited from the test
        // program.
        _exit(0);
    }
    // With the parent's write end closed, a child that dies without reporting makes the read below
    // return 0 instead of blocking, and answer stays 0.
    close(result[1]);
    char answer = 0;
    // read and waitpid both block, so they run beside the loop, which must keep turning to accept
    // and close the child's connection.
    std::future<void> childDone = std::async(std::launch::async, [&] {
        [[maybe_unused]] const auto got = read(result[0], &answer, 1);
        waitpid(child, nullptr, 0);
    });
    ASSERT_TRUE(testing::turnLoopUntil(
        [&] { return childDone.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    close(result[0]);
    EXPECT_EQ(answer, 'c') << "the other user's connection was to be closed without an answer";
    EXPECT_EQ(handOvers, 0);
    EXPECT_TRUE(logs.contains("instance: closed a connection from uid 65534"));
}

}  // namespace
}  // namespace ruzovired
