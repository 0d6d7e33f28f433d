#include "storage/ChannelFileAppend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "support/AtomicFile.h"
#include "support/FileCallTrace.h"
#include "support/FileDescriptor.h"
#include "support/FileError.h"
#include "support/SystemLog.h"

namespace ruzovired::ChannelFileAppend {
namespace {

// Where a file's last whole frame ends after a cut that failed, with the write error that tore it.
struct FailedCut {
    std::uint64_t end;
    std::exception_ptr writeError;
};

struct FailedCuts {
    std::mutex mutex;
    std::map<std::string, FailedCut> byFile;

    std::optional<FailedCut> find(const std::filesystem::path& file) {
        std::lock_guard guard(mutex);
        auto found = byFile.find(file.string());
        return found == byFile.end() ? std::nullopt : std::optional(found->second);
    }
    void remember(const std::filesystem::path& file, FailedCut cut) {
        std::lock_guard guard(mutex);
        byFile.insert_or_assign(file.string(), std::move(cut));
    }
    void forget(const std::filesystem::path& file) {
        std::lock_guard guard(mutex);
        byFile.erase(file.string());
    }
};

FailedCuts& failedCuts() {
    static FailedCuts instance;
    return instance;
}

std::uint64_t sizeOf(int fd, const std::filesystem::path& file) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        throw FileError(errno, "fstat", file);
    }
    return static_cast<std::uint64_t>(status.st_size);
}

void writeAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes,
             const std::filesystem::path& file) {
    if (FileCallTrace::active()) {
        FileCallTrace::note(
            {.kind = FileCall::Kind::write,
             .path = file,
             .offset = offset,
             .bytes = std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size())});
    }
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError(errno, "write", file);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
        offset += static_cast<std::uint64_t>(written);
    }
}

void cut(int fd, std::uint64_t length, const Hooks& hooks, const std::filesystem::path& file) {
    if (hooks.cutBack) {
        hooks.cutBack(fd, length);
        return;
    }
    FileCallTrace::note({.kind = FileCall::Kind::truncate, .path = file, .offset = length});
    while (::ftruncate(fd, static_cast<off_t>(length)) != 0) {
        if (errno != EINTR) {
            throw FileError(errno, "ftruncate", file);
        }
    }
}

// The end to append at: the file's end, or the end of its last whole frame once a cut that failed
// earlier succeeds now. Throws the remembered write error while the torn tail stays.
std::uint64_t settleFailedCut(int fd, const std::filesystem::path& file, std::uint64_t end,
                              const Hooks& hooks) {
    auto failed = failedCuts().find(file);
    if (!failed) {
        return end;
    }
    if (end > failed->end) {
        try {
            cut(fd, failed->end, hooks, file);
        } catch (...) {
            std::rethrow_exception(failed->writeError);
        }
        end = failed->end;
    }
    failedCuts().forget(file);
    return end;
}

void cutBackAfter(std::exception_ptr writeError, int fd, const std::filesystem::path& file, std::uint64_t end,
                  const Hooks& hooks) {
    try {
        cut(fd, end, hooks, file);
    } catch (...) {
        SystemLog("recording-store").error("store: a failed append could not be cut back");
        failedCuts().remember(file, FailedCut{end, std::move(writeError)});
    }
}

// The frame is on the disk before the append returns, so a power loss never takes audio the
// caller was told is stored. Appends come in batches of a few seconds of audio, and each one
// rewrites "meta.json" through two flushes anyway: one more per batch is cheap.
void syncData(int fd, const std::filesystem::path& file) {
    FileCallTrace::note({.kind = FileCall::Kind::syncFile, .path = file});
    while (::fdatasync(fd) != 0) {
        if (errno != EINTR) {
            throw FileError(errno, "fdatasync", file);
        }
    }
}

}  // namespace

void appendFrame(const std::filesystem::path& file, std::span<const std::uint8_t> frame, const Hooks& hooks) {
    const FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno != ENOENT) {
            throw FileError(errno, "open", file);
        }
        forgetFailedCutBack(file);
        writeFileAtomically(file,
                            std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size()));
        return;
    }
    const std::uint64_t end = settleFailedCut(fd.get(), file, sizeOf(fd.get(), file), hooks);
    try {
        if (hooks.frameWrite) {
            hooks.frameWrite(fd.get(), end, frame);
        } else {
            writeAt(fd.get(), end, frame, file);
        }
        syncData(fd.get(), file);
    } catch (...) {
        cutBackAfter(std::current_exception(), fd.get(), file, end, hooks);
        throw;
    }
}

void forgetFailedCutBack(const std::filesystem::path& file) {
    failedCuts().forget(file);
}

}  // namespace ruzovired::ChannelFileAppend
