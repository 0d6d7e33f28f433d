// Throughput and sender memory of a channel PUT, through the foreground transport and through the
// upload agent, against `curl -T` of the same file to the same server in the same run.
//
// A 94,371,840-byte file on tmpfs (/dev/shm) is PUT to a sink on the loopback that reads and drops
// the body. Targets: each path at least 0.8 times curl's throughput, and the sender's resident
// memory (this process for the foreground transport, the agent for the agent) growing less than
// 16 MiB. The three take turns for three rounds and the fastest run of each is compared; the memory
// growth covers every round. Misses are reported and make the program fail.
//
//   bench_upload_put

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "FastestRuns.h"
#include "support/SystemMonotonicClock.h"
#include "support/SystemSleeper.h"
#include "upload/BackgroundAudioTransfer.h"
#include "upload/ForegroundAudioTransfer.h"
#include "upload/UploadAgent.h"

namespace ruzovired {
namespace {

constexpr std::int64_t kChannelBytes = 94'371'840;
constexpr double kThroughputRatio = 0.8;
constexpr double kMemoryGrowthMiB = 16;
const std::string kBenchKey = "0F8E2C6A-1B3D-4E5F-8A9B-0C1D2E3F4A5B-me";

// Reads one PUT's headers and its Content-Length of body, drops the body and answers 200.
void answerOnePut(int connection) {
    std::string head;
    char byte = 0;
    while (head.find("\r\n\r\n") == std::string::npos && read(connection, &byte, 1) == 1) {
        head.push_back(byte);
    }
    std::int64_t length = 0;
    for (const char* name : {"Content-Length:", "content-length:"}) {
        if (const auto at = head.find(name); at != std::string::npos) {
            length = std::stoll(head.substr(at + std::string(name).size()));
        }
    }
    std::vector<char> block(1 << 20);
    for (std::int64_t left = length; left > 0;) {
        const ssize_t got = read(connection, block.data(), block.size());
        if (got <= 0) {
            break;
        }
        left -= got;
    }
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    static_cast<void>(write(connection, answer.data(), answer.size()));
    close(connection);
}

// A sink on 127.0.0.1 that serves each connection on a thread of its own until the process ends.
int startSink() {
    const int listening = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listening, 16) != 0 ||
        getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return -1;
    }
    std::thread([listening] {
        for (;;) {
            const int connection = accept(listening, nullptr, nullptr);
            if (connection >= 0) {
                std::thread(answerOnePut, connection).detach();
            }
        }
    }).detach();
    return ntohs(address.sin_port);
}

double secondsFor(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The process's peak resident memory so far, in MiB.
double peakResidentMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

pid_t agentPid(const std::filesystem::path& runtimeHome) {
    std::ifstream lock(runtimeHome / upload_agent::kRuntimeFolderName / "agent.lock");
    pid_t pid = 0;
    lock >> pid;
    return pid;
}

bool report(const char* path, double seconds, double referenceSeconds, double growthMiB) {
    const double ratio = referenceSeconds / seconds;
    std::printf("%-12s %7.3f s  %8.1f MiB/s  %.2f x curl  memory +%.1f MiB\n", path, seconds,
                static_cast<double>(kChannelBytes) / (1 << 20) / seconds, ratio, growthMiB);
    const std::string goal = std::string("upload_put_") + path;
    const bool fast = bench::reportGoal(goal + "_throughput", ratio, kThroughputRatio, bench::Bound::atLeast);
    // In its own lines: the growth in MiB against its bound.
    const bool small = bench::reportGoal(goal + "_memory_mib", growthMiB, kMemoryGrowthMiB);
    return fast && small;
}

constexpr int kRounds = bench::kMinimumRepetitions;

int runBench() {
    char pattern[] = "/dev/shm/orvik-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::fprintf(stderr, "upload_put: no folder on /dev/shm\n");
        return 2;
    }
    const std::filesystem::path folder(pattern);
    const auto file = folder / "channel.aac";
    {
        std::ofstream out(file, std::ios::binary);
        std::vector<char> block(1 << 20, '\x5a');
        for (std::int64_t written = 0; written < kChannelBytes;
             written += static_cast<std::int64_t>(block.size())) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    const int port = startSink();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/channel";

    // Without "Expect:" curl would wait a second for a 100 Continue the sink never sends.
    const std::string command = "curl -s -o /dev/null -H Expect: -T " + file.string() + " " + url;
    ForegroundAudioTransfer foreground(
        CurlPutRunner::Options{std::make_shared<SystemMonotonicClock>(), std::make_shared<SystemSleeper>()});
    const auto runtimeHome = folder / "runtime";
    const auto stateHome = folder / "state";
    std::filesystem::create_directories(runtimeHome);
    std::filesystem::create_directories(stateHome);
    std::filesystem::permissions(runtimeHome, std::filesystem::perms::owner_all);
    auto agent = std::make_shared<BackgroundAudioTransfer>(BackgroundAudioTransfer::Options{
        "/proc/self/exe", runtimeHome, stateHome, std::make_shared<SystemSleeper>(), 60});
    const auto small = folder / "small.aac";
    std::ofstream(small) << "warm";
    agent->put(small, url, "audio/aac", kBenchKey);  // starts the agent
    const pid_t agentProcess = agentPid(runtimeHome);

    const double foregroundBefore = peakResidentMiB(getpid());
    const double agentBefore = peakResidentMiB(agentProcess);
    double curlSeconds = std::numeric_limits<double>::infinity();
    double foregroundSeconds = curlSeconds;
    double agentSeconds = curlSeconds;
    AudioTransferResult sent;
    AudioTransferResult handed;
    bool allAnswered = true;
    for (int round = 0; round < kRounds; ++round) {
        curlSeconds =
            std::min(curlSeconds, secondsFor([&] { static_cast<void>(std::system(command.c_str())); }));
        foregroundSeconds = std::min(
            foregroundSeconds, secondsFor([&] { sent = foreground.put(file, url, "audio/aac", kBenchKey); }));
        agentSeconds = std::min(agentSeconds,
                                secondsFor([&] { handed = agent->put(file, url, "audio/aac", kBenchKey); }));
        allAnswered = allAnswered && sent.status == 200 && handed.status == 200;
    }
    const double foregroundGrowth = peakResidentMiB(getpid()) - foregroundBefore;
    const double agentGrowth = peakResidentMiB(agentProcess) - agentBefore;

    std::printf("curl -T      %7.3f s\n", curlSeconds);
    bool met = allAnswered;
    if (!met) {
        std::printf("upload_put: a PUT did not end in 200\n");
    }
    met = report("foreground", foregroundSeconds, curlSeconds, foregroundGrowth) && met;
    met = report("agent", agentSeconds, curlSeconds, agentGrowth) && met;
    if (agentProcess > 0) {
        kill(agentProcess, SIGTERM);
    }
    std::filesystem::remove_all(folder);
    return met ? 0 : 1;
}

}  // namespace
}  // namespace ruzovired

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--upload-agent") {
        return ruzovired::runUploadAgent();
    }
    return ruzovired::runBench();
}
