#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>

#include <QtCore/QObject>
#include <QtGui/QImage>

#include "support/HttpsGet.h"

namespace ruzovired {

// Avatar images by URL text, exactly as passed: decoded once and kept for the process, with a copy
// of the bytes in a private folder so that a URL is not fetched again until `removeAll` (sign-out).
// Only https URLs load; a failed URL is not tried again until `removeAll`. Bodies over 2 MiB are
// never decoded, and decoding goes through QImageReader with its allocation limit, off the main
// thread. Every failure is silent: the caller draws its placeholder. `imagesChanged` announces each
// change. Main thread only; the loader and the reader run on worker threads.
class AvatarImageCache : public QObject {
    Q_OBJECT

  public:
    static constexpr std::uint64_t kMaxBytes = 2'097'152;
    // Fetches a URL's bytes, stopping at the byte limit or when the stop token fires.
    using Loader =
        std::function<HttpsGet::Result(const std::string& url, std::uint64_t maxBytes, std::stop_token)>;
    // Reads a stored copy; nothing when it cannot.
    using Reader = std::function<std::optional<std::string>(const std::filesystem::path&)>;

    AvatarImageCache(std::optional<std::filesystem::path> directory, Loader loader, Reader reader,
                     QObject* parent = nullptr);
    ~AvatarImageCache() override;

    // The process's cache: "avatars" in the application's cache folder, fetched over https.
    static AvatarImageCache& shared();
    static Loader httpsLoader(std::optional<std::string> caFile = std::nullopt);
    static std::optional<std::string> diskReader(const std::filesystem::path& path);

    // The image when it is here; otherwise starts its load (once per text until `removeAll`).
    std::optional<QImage> image(const std::optional<std::string>& url);
    // Forgets every image and attempt, stops the loads and deletes the folder.
    void removeAll();
    // Where the images are kept; nothing: in memory only.
    const std::optional<std::filesystem::path>& directory() const { return directory_; }

    static std::string fileName(const std::string& url);
    static bool isHTTPS(const std::string& url);
    // An image from at most 2 MiB of bytes, within the reader's allocation limit.
    static std::optional<QImage> decode(const std::string& bytes);

  signals:
    void imagesChanged();

  private:
    struct Loaded {
        std::optional<QImage> image;
        // Bytes fetched from the network, to keep on disk.
        std::optional<std::string> fetched;
    };

    void start(const std::string& url);
    void finish(const std::string& url, std::uint64_t generation, Loaded loaded);

    std::optional<std::filesystem::path> directory_;
    Loader loader_;
    Reader reader_;
    std::map<std::string, QImage> images_;
    std::set<std::string> attempted_;
    std::map<std::string, std::stop_source> tasks_;
    std::uint64_t generation_ = 0;
};

}  // namespace ruzovired
