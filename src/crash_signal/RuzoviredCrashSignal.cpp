#include "RuzoviredCrashSignal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

namespace ruzovired {
namespace {

constexpr std::size_t kPrefixCapacity = 512;
constexpr std::size_t kMaxPrefixLength = kPrefixCapacity - 1;
constexpr int kFatalSignals[] = {SIGTRAP, SIGILL, SIGSEGV, SIGBUS, SIGFPE, SIGABRT};

// The handler reads these three and nothing else. The prefix is complete before the descriptor is
// published, and the descriptor is withdrawn before the prefix changes, so a handler never sees a
// valid descriptor with a half-written prefix. A lock-free atomic is safe to read in a handler.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> g_fd{-1};
char g_prefix[kPrefixCapacity] = {};
std::size_t g_prefix_length = 0;

std::size_t boundedLength(const char* text, std::size_t limit) {
    std::size_t length = 0;
    while (length < limit && text[length] != '\0') {
        ++length;
    }
    return length;
}

// Decimal digits of a non-negative number into `out` (room for 10 digits); returns how many.
std::size_t formatDecimal(int value, char* out) {
    char reversed[16];
    std::size_t count = 0;
    unsigned number = value < 0 ? 0U : static_cast<unsigned>(value);
    do {
        reversed[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = reversed[count - 1 - i];
    }
    return count;
}

void writeAll(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
}

// One write for the whole line, so lines of threads that crash together do not interleave.
void appendLine(int signal) {
    const int fd = g_fd.load(std::memory_order_acquire);
    if (fd < 0) {
        return;
    }
    char line[kPrefixCapacity + 16];
    std::size_t length = 0;
    for (; length < g_prefix_length; ++length) {
        line[length] = g_prefix[length];
    }
    length += formatDecimal(signal, line + length);
    line[length++] = '\n';
    writeAll(fd, line, length);
}

// kill, raise, abort and sigqueue arrive with a code of SI_USER, SI_TKILL or SI_QUEUE (all <= 0);
// a fault carries a positive code. A trap is raised again as well: a breakpoint instruction does
// not repeat when the handler returns, so the process would carry on past it.
bool mustRaiseAgain(int signal, const siginfo_t* info) {
    return info == nullptr || info->si_code <= 0 || signal == SIGTRAP;
}

}  // namespace

extern "C" int orvik_crash_signal_install(const char* path, const char* prefix) {
    if (path == nullptr) {
        return -1;
    }
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return -1;
    }
    const std::size_t length = prefix == nullptr ? 0 : boundedLength(prefix, kMaxPrefixLength);
    const int previous = g_fd.exchange(-1, std::memory_order_acq_rel);
    if (previous >= 0) {
        ::close(previous);
    }
    for (std::size_t i = 0; i < length; ++i) {
        g_prefix[i] = prefix[i];
    }
    g_prefix[length] = '\0';
    g_prefix_length = length;
    g_fd.store(fd, std::memory_order_release);

    struct sigaction action {};
    action.sa_sigaction = orvik_crash_signal_handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    int result = 0;
    for (const int signal : kFatalSignals) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            result = -1;
        }
    }
    return result;
}

extern "C" void orvik_crash_signal_handler(int signal, siginfo_t* info, void* /*context*/) {
    const int savedErrno = errno;
    struct sigaction defaults {};
    ::sigaction(signal, &defaults, nullptr);
    appendLine(signal);
    if (mustRaiseAgain(signal, info)) {
        ::raise(signal);
    }
    errno = savedErrno;
}

}  // namespace ruzovired
