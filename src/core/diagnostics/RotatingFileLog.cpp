#include "RotatingFileLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <utility>

#include "LogEvent.h"
#include "support/AtomicFile.h"
#include "support/BundleIdentifier.h"
#include "support/FileDescriptor.h"
#include "support/Iso8601.h"
#include "support/PosixWrites.h"
#include "support/XdgPaths.h"

namespace ruzovired {
namespace {

// One line of the file: carriage returns and line feeds become spaces, and one line feed ends it.
std::string sanitizedLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    text += '\n';
    return text;
}

// Removes the head of a line that could only be written in part, so that the next line does not
// run into it.
void cutPartialLine(int fd, std::size_t partial) {
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end >= static_cast<off_t>(partial) && ::ftruncate(fd, end - static_cast<off_t>(partial)) != 0) {
        return;  // nothing more can be done: the line is lost either way
    }
}

bool isMissing(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

std::int64_t regularFileSize(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return 0;
    }
    return static_cast<std::int64_t>(info.st_size);
}

}  // namespace

std::optional<std::filesystem::path> RotatingFileLog::defaultDirectory(
    const std::optional<std::filesystem::path>& supportDirOverride) {
    if (supportDirOverride) {
        return *supportDirOverride / "Logs";
    }
    return xdg::logsDir();
}

std::string RotatingFileLog::timestamp(std::chrono::system_clock::time_point instant) {
    return formatIso8601Millis(instant);
}

RotatingFileLog::RotatingFileLog(std::filesystem::path directory, std::int64_t maxBytes, int maxFiles,
                                 WallClock now)
    : directory_(std::move(directory)),
      liveFile_(directory_ / liveFileName),
      maxBytes_(std::max<std::int64_t>(maxBytes, 1)),
      maxFiles_(std::max(maxFiles, 1)),
      now_(now ? std::move(now) : WallClock([] { return std::chrono::system_clock::now(); })),
      queue_(std::string(kBundleIdentifier) + ".rotating-file-log") {
    try {
        createPrivateDirectories(directory_, 0700);
    } catch (const std::exception&) {
        // An unusable folder shows in directoryAvailable; each write then fails on its own.
    }
    std::error_code ignored;
    directoryAvailable_ = std::filesystem::is_directory(directory_, ignored);
    written_ = regularFileSize(liveFileURL());
}

std::filesystem::path RotatingFileLog::crashLogURL() const {
    return directory_ / crashFileName;
}

std::filesystem::path RotatingFileLog::fileURL(int index) const {
    if (index == 0) {
        return liveFile_;
    }
    return directory_ / ("ruzovired." + std::to_string(index) + ".log");
}

void RotatingFileLog::record(const LogEvent& event) {
    enqueue(sanitizedLine(event.line(now_())), false);
}

void RotatingFileLog::record(std::string_view breadcrumb, std::chrono::steady_clock::duration wait) {
    std::string bytes = sanitizedLine(std::string(breadcrumb));
    if (queue_.isCurrent()) {
        // Reached from a write in progress: waiting for the queue would wait for ourselves.
        write(bytes, true);
        return;
    }
    enqueue(std::move(bytes), true);
    // The drain that takes the line is already on the queue, ahead of this.
    queue_.postAndWait([] {}, wait);
}

void RotatingFileLog::enqueue(std::string bytes, bool forced) {
    std::lock_guard guard(pendingMutex_);
    pending_.push_back({std::move(bytes), forced});
    if (pending_.size() == 1) {
        // Posted under the lock: a line that finds others waiting knows their drain is already
        // queued, so a flush that follows it cannot overtake that drain.
        queue_.post([this] { drainPending(); });
    }
}

void RotatingFileLog::drainPending() {
    {
        std::lock_guard guard(pendingMutex_);
        std::swap(pending_, draining_);
    }
    for (const auto& line : draining_) {
        write(line.bytes, line.forced);
    }
    draining_.clear();
}

void RotatingFileLog::flush() {
    queue_.sync([] {});
}

void RotatingFileLog::write(const std::string& bytes, bool forced) {
    const auto count = static_cast<std::int64_t>(bytes.size());
    if (written_ > 0 && written_ + count > maxBytes_) {
        if (roll()) {
            written_ = 0;
        } else if (!forced) {
            return;
        }
    }
    const FileDescriptor fd(::open(liveFile_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    if (!fd.isOpen()) {
        return;
    }
    std::size_t done = 0;
    if (writeAll(fd.get(), bytes, &done) == 0) {
        written_ += count;
    } else if (done > 0) {
        cutPartialLine(fd.get(), done);
    }
}

bool RotatingFileLog::roll() const {
    ::unlink(fileURL(maxFiles_ - 1).c_str());
    for (int i = maxFiles_ - 2; i >= 0; --i) {
        ::rename(fileURL(i).c_str(), fileURL(i + 1).c_str());
    }
    return isMissing(liveFile_);
}

}  // namespace ruzovired
