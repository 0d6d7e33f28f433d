#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "servers/LoopbackServer.h"

extern char** environ;

namespace ruzovired::testing {

// The development server started as scripts/run starts it, on two free ports, with its certificate
// folder ("tls", or the one given), the uploads it keeps ("uploads"), the secrets it hands out
// ("secrets") and its standard error ("server.log") in `folder`; stopped by its pid at the end.
// Throws std::runtime_error when it cannot be started.
class DevServerProcess {
  public:
    DevServerProcess(const std::filesystem::path& folder, const std::string& executable,
                     const std::string& scenario,
                     std::optional<std::filesystem::path> tlsFolder = std::nullopt)
        : tls(tlsFolder.value_or(folder / "tls")),
          uploads(folder / "uploads"),
          secrets(folder / "secrets"),
          log(folder / "server.log") {
        apiPort = LoopbackServer::unusedPort();
        do {
            authPort = LoopbackServer::unusedPort();
        } while (authPort == apiPort);
        std::vector<std::string> arguments{executable,
                                           "--api-port",
                                           std::to_string(apiPort),
                                           "--auth-port",
                                           std::to_string(authPort),
                                           "--tls",
                                           tls.string(),
                                           "--scenario",
                                           scenario,
                                           "--uploads",
                                           uploads.string(),
                                           "--secrets",
                                           secrets.string()};
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ready[1]);
        output_ = ready[0];
        if (spawned != 0) {
            pid_ = -1;
            throw std::runtime_error("cannot start the development server");
        }
    }
    ~DevServerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        close(output_);
    }
    DevServerProcess(const DevServerProcess&) = delete;
    DevServerProcess& operator=(const DevServerProcess&) = delete;

    // Whether the server announced that it listens; false when it ended first. Waits without a limit
    // of its own: a loaded machine starts it slowly, and CTest's timeout ends a wait that never ends.
    bool waitUntilReady() const {
        std::string seen;
        while (seen.find("orvik-dev-server: ready\n") == std::string::npos) {
            pollfd readable{output_, POLLIN, 0};
            char buffer[256];
            const int polled = poll(&readable, 1, -1);
            if (polled < 0 && errno == EINTR) {
                continue;
            }
            if (polled <= 0) {
                return false;
            }
            const auto got = read(output_, buffer, sizeof buffer);
            if (got <= 0) {
                return false;
            }
            seen.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }

    std::string logText() const { return textOf(log); }
    // "<kind> <value>" lines, one per secret handed out.
    std::string secretsText() const { return textOf(secrets); }

    std::string apiBase() const { return "http://127.0.0.1:" + std::to_string(apiPort) + "/"; }
    std::string authBase() const { return "https://127.0.0.1:" + std::to_string(authPort) + "/"; }
    // The certificate authority the server made for this run.
    std::filesystem::path authority() const { return tls / "ca.pem"; }

    std::filesystem::path tls;
    // Where the server keeps the last upload of each channel.
    std::filesystem::path uploads;
    std::filesystem::path secrets;
    std::filesystem::path log;
    int apiPort = 0;
    int authPort = 0;

  private:
    static std::string textOf(const std::filesystem::path& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    pid_t pid_ = -1;
    int output_ = -1;
};

}  // namespace ruzovired::testing
