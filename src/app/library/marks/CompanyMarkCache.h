#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <QtGui/QImage>

#include "support/HttpsGet.h"
#include "support/SystemLog.h"

namespace ruzovired {

// Company logos by address text, exactly as a row gives it: decoded images kept for the process,
// downloaded bodies kept as files named by the address's SHA-256 in a folder of their own, read
// back at most once per address per process. Downloads are https only (redirects too, at most 5,
// no cookies), 20 s, at most 524,288 bytes; only bodies that decode as images are kept. image()
// never blocks and may be called from any thread (the disk read runs on a worker);
// fetchIfNeeded(), settle() and fetch() block on disk and network and belong on a worker.
// Failures are CompanyMarkRefusal, FileError, or a transfer failure's runtime_error.
class CompanyMarkCache {
  public:
    static constexpr std::uint64_t kMaxBytes = 524'288;
    // Fetches an address, stopping past the byte limit; tells a refused body's size.
    using Loader = std::function<HttpsGet::Result(const std::string& url, std::uint64_t maxBytes,
                                                  std::uint64_t& refusedBytes)>;
    using Reader = std::function<std::optional<std::string>(const std::filesystem::path&)>;

    CompanyMarkCache(std::filesystem::path directory, Loader loader, Reader reader);

    // The process's cache, in "company-marks" of the application's data folder; nothing when there
    // is no data folder.
    static std::shared_ptr<CompanyMarkCache> shared();
    static Loader httpsLoader(std::optional<std::string> caFile = std::nullopt);
    static std::optional<std::string> diskReader(const std::filesystem::path& path);

    // The image when it is in memory; otherwise starts the address's one disk read, if none was.
    std::optional<QImage> image(const std::string& url);
    // True when, because of this call, a new image became available for the address.
    bool fetchIfNeeded(const std::string& url);
    // The result of the address's disk read, waiting for it; false when none was started.
    bool settle(const std::string& url);
    void fetch(const std::string& url);

    // The SHA-256 of the address in hexadecimal, "." and the path's extension (lower case, 1 to 5
    // letters or digits) or "img".
    static std::string fileName(const std::string& url);
    static std::optional<QImage> decode(const std::string& bytes);
    const std::filesystem::path& directory() const { return state_->directory; }

  private:
    struct State {
        std::filesystem::path directory;
        std::mutex lock;
        std::map<std::string, QImage> images;
        std::map<std::string, std::shared_future<bool>> diskReads;
        std::set<std::string> reportedDiskReads;
    };

    bool reportLandedDiskRead(const std::string& url);

    std::shared_ptr<State> state_;
    Loader loader_;
    Reader reader_;
    SystemLog log_{"meetings"};
};

}  // namespace ruzovired
