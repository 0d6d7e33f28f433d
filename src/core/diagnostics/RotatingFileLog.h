#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RuzoviredEventLog.h"
#include "support/SerialQueue.h"

namespace ruzovired {

// The plain-text event log: one line per event or breadcrumb appended to "ruzovired.log", rotated by
// size into at most `maxFiles` files. Every file operation runs on one serial queue, so lines from
// any thread land whole and in submission order. It never reports a failure: a line it cannot write
// is lost.
class RotatingFileLog final : public RuzoviredEventLog {
  public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    static constexpr std::int64_t defaultMaxBytes = 1'048'576;
    static constexpr int defaultMaxFiles = 5;
    static constexpr std::string_view liveFileName = "ruzovired.log";
    static constexpr std::string_view crashFileName = "crash.log";
    static constexpr std::chrono::steady_clock::duration breadcrumbWait = std::chrono::seconds(1);

    // The override plus "Logs" when given, else the user's logs folder; nothing when no home
    // folder can be found.
    static std::optional<std::filesystem::path> defaultDirectory(
        const std::optional<std::filesystem::path>& supportDirOverride = std::nullopt);

    // "2025-03-05T14:07:09.123Z": UTC, milliseconds, "Z".
    static std::string timestamp(std::chrono::system_clock::time_point instant);

    explicit RotatingFileLog(std::filesystem::path directory, std::int64_t maxBytes = defaultMaxBytes,
                             int maxFiles = defaultMaxFiles, WallClock now = {});
    ~RotatingFileLog() override = default;
    RotatingFileLog(const RotatingFileLog&) = delete;
    RotatingFileLog& operator=(const RotatingFileLog&) = delete;

    // Formats the line on the caller's thread and returns at once; the write happens later.
    void record(const LogEvent& event) override;
    // Writes one line and waits for it at most `wait`; a write that misses the wait still happens.
    void record(std::string_view breadcrumb, std::chrono::steady_clock::duration wait = breadcrumbWait);
    // Returns once every write queued before the call has finished.
    void flush();

    const std::filesystem::path& directory() const { return directory_; }
    bool directoryAvailable() const { return directoryAvailable_; }
    std::int64_t maxBytes() const { return maxBytes_; }
    int maxFiles() const { return maxFiles_; }
    const std::filesystem::path& liveFileURL() const { return liveFile_; }
    std::filesystem::path crashLogURL() const;

  private:
    struct PendingLine {
        std::string bytes;
        bool forced;  // breadcrumbs go on even when the files cannot be rolled
    };

    // Adds a line and makes sure a drain for it is on the queue.
    void enqueue(std::string bytes, bool forced);
    void drainPending();
    void write(const std::string& bytes, bool forced);
    bool roll() const;
    std::filesystem::path fileURL(int index) const;

    std::filesystem::path directory_;
    std::filesystem::path liveFile_;
    bool directoryAvailable_ = false;
    std::int64_t maxBytes_;
    int maxFiles_;
    WallClock now_;
    std::int64_t written_ = 0;  // touched only on queue_ after construction
    // Lines wait here in submission order; one drain task on the queue writes all that have
    // gathered, so a burst of lines costs one task and one wake-up instead of one each.
    std::mutex pendingMutex_;
    std::vector<PendingLine> pending_;
    std::vector<PendingLine> draining_;  // touched only on queue_
    // Declared last: destroyed first, so queued writes finish while the fields above still live.
    SerialQueue queue_;
};

}  // namespace ruzovired
