#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/GateSleeper.h"
#include "common/Patience.h"
#include "common/TempDir.h"
#include "support/FileDescriptor.h"
#include "upload/BackgroundAudioTransfer.h"
#include "upload/UploadAgentChannel.h"

namespace ruzovired::testing {

// The agent program built beside the test program.
inline std::filesystem::path agentProgram() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "ruzovired_upload_agent_for_tests";
}

// Spins (no sleeping) until the condition holds; CTest's timeout ends a wait that never gets there.
template <typename Condition>
bool eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + ruzovired::testing::kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

inline std::string firstLineOf(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Private runtime and state homes of one test (never the shared ones), the agent that test starts
// in them, and transports that use them. Kills the agent it started at the end.
class AgentHomes {
  public:
    AgentHomes() {
        std::filesystem::create_directory(runtimeHome);
        std::filesystem::create_directory(stateHome);
        chmod(runtimeHome.c_str(), 0700);
        chmod(stateHome.c_str(), 0700);
    }
    ~AgentHomes() { killAgent(); }
    AgentHomes(const AgentHomes&) = delete;
    AgentHomes& operator=(const AgentHomes&) = delete;

    BackgroundAudioTransfer::Options options() const {
        return {agentProgram(), runtimeHome, stateHome, sleeper, 0.2};
    }
    std::shared_ptr<BackgroundAudioTransfer> transport() const {
        return std::make_shared<BackgroundAudioTransfer>(options());
    }
    upload_agent::Folders folders() const { return upload_agent::foldersUnder(runtimeHome, stateHome); }

    // The running agent's process id from its lock file; 0 when there is none.
    pid_t agentPid() const {
        const std::string line = firstLineOf(folders().lock());
        return line.empty() ? 0 : static_cast<pid_t>(std::stol(line));
    }
    void killAgent() const {
        if (const pid_t pid = agentPid(); pid > 0 && ::kill(pid, 0) == 0) {
            ::kill(pid, SIGKILL);
        }
    }
    // Kills the running agent and waits until it has ended (its lock and socket closed); false
    // when there was none or it did not end within ten seconds. The agent is no child of the test,
    // so its end is watched through a process descriptor.
    bool killAgentAndWaitForItsEnd() const {
        const pid_t pid = agentPid();
        if (pid <= 0) {
            return false;
        }
        const FileDescriptor watch(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
        if (!watch.isOpen() || ::kill(pid, SIGKILL) != 0) {
            return false;
        }
        pollfd ended{watch.get(), POLLIN, 0};
        return ::poll(&ended, 1, 10'000) == 1;
    }

    TempDir homes;
    std::filesystem::path runtimeHome = homes / "runtime";
    std::filesystem::path stateHome = homes / "state";
    std::shared_ptr<GateSleeper> sleeper = std::make_shared<GateSleeper>();
};

}  // namespace ruzovired::testing
