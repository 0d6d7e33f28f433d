#pragma once

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace ruzovired::testing {

// Runs the current test again in a new process of this program, so that a test can watch a
// process die. The test body asks childFolder() first: in the child it plays its scenario (it
// crashes or exits), in the parent it starts the child and watches. The child's sanitizer leaves
// the fatal signals to the program's own handlers, and the child writes no core file.
class TestChildProcess {
  public:
    // In the child: the folder the parent handed over. Nothing in the parent.
    static std::optional<std::filesystem::path> childFolder() {
        const char* folder = std::getenv(kFolderVariable);
        if (folder == nullptr) {
            return std::nullopt;
        }
        ::prctl(PR_SET_DUMPABLE, 0);
        return std::filesystem::path(folder);
    }

    // In the child: tells the parent that the scenario is in place.
    static void signalReady() {
        if (const char* fd = std::getenv(kReadyVariable)) {
            const char byte = 1;
            [[maybe_unused]] const auto written = ::write(std::atoi(fd), &byte, 1);
        }
    }

    // In the child: blocks until the parent calls release() (or ends), whether or not a signal
    // arrived first, so a child whose signal did not end it cannot hang the test.
    static void waitForRelease() {
        if (const char* fd = std::getenv(kReleaseVariable)) {
            char byte = 0;
            while (::read(std::atoi(fd), &byte, 1) < 0 && errno == EINTR) {
            }
        }
    }

    explicit TestChildProcess(const std::filesystem::path& folder) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string executable = std::filesystem::read_symlink("/proc/self/exe").string();
        const std::string filter =
            std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
        std::array<int, 2> ready{};
        std::array<int, 2> release{};
        if (::pipe2(ready.data(), O_CLOEXEC) != 0 || ::pipe2(release.data(), O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe2 failed");
        }
        std::vector<std::string> environment = childEnvironment(folder, ready[1], release[0]);
        std::vector<char*> envp;
        for (auto& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        std::array<char*, 3> argv{const_cast<char*>(executable.c_str()), const_cast<char*>(filter.c_str()),
                                  nullptr};
        pid_ = ::fork();
        if (pid_ == 0) {
            ::fcntl(ready[1], F_SETFD, 0);
            ::fcntl(release[0], F_SETFD, 0);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(ready[1]);
        ::close(release[0]);
        readyFd_ = ready[0];
        releaseFd_ = release[1];
        if (pid_ < 0) {
            closeFds();
            throw std::runtime_error("fork failed");
        }
    }

    ~TestChildProcess() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        closeFds();
    }
    TestChildProcess(const TestChildProcess&) = delete;
    TestChildProcess& operator=(const TestChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Blocks until the child called signalReady(); false when it ended without doing so.
    bool waitUntilReady() {
        char byte = 0;
        ssize_t count = 0;
        do {
            count = ::read(readyFd_, &byte, 1);
        } while (count < 0 && errno == EINTR);
        return count == 1;
    }

    // Lets a child blocked in waitForRelease() go on.
    void release() {
        ::close(releaseFd_);
        releaseFd_ = -1;
    }

    // Waits for the child to end: "exited with 0", "killed by signal 6".
    std::string waitForEnd() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0) {
            if (errno != EINTR) {
                return "not waitable";
            }
        }
        ended_ = true;
        if (WIFSIGNALED(status)) {
            return "killed by signal " + std::to_string(WTERMSIG(status));
        }
        return "exited with " + std::to_string(WEXITSTATUS(status));
    }

  private:
    static constexpr const char* kFolderVariable = "ORVIK_TEST_CHILD_FOLDER";
    static constexpr const char* kReadyVariable = "ORVIK_TEST_CHILD_READY_FD";
    static constexpr const char* kReleaseVariable = "ORVIK_TEST_CHILD_RELEASE_FD";
    static constexpr std::string_view kAsanOptions = "ASAN_OPTIONS=";

    static std::vector<std::string> childEnvironment(const std::filesystem::path& folder, int readyFd,
                                                     int releaseFd) {
        std::string asanOptions;
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string_view text(*entry);
            if (text.starts_with(kAsanOptions)) {
                asanOptions = std::string(text.substr(kAsanOptions.size())) + ":";
            } else if (!text.starts_with(kFolderVariable) && !text.starts_with(kReadyVariable) &&
                       !text.starts_with(kReleaseVariable)) {
                environment.emplace_back(text);
            }
        }
        environment.push_back(std::string(kAsanOptions) + asanOptions +
                              "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0");
        environment.push_back(std::string(kFolderVariable) + "=" + folder.string());
        environment.push_back(std::string(kReadyVariable) + "=" + std::to_string(readyFd));
        environment.push_back(std::string(kReleaseVariable) + "=" + std::to_string(releaseFd));
        return environment;
    }

    void closeFds() {
        for (const int fd : {readyFd_, releaseFd_}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }

    pid_t pid_ = -1;
    int readyFd_ = -1;
    int releaseFd_ = -1;
    bool ended_ = false;
};

}  // namespace ruzovired::testing
