/*
 * Serves avatars from memory and fills that memory in the background. `image` answers from the map
 * or hands the URL to `start`, whose worker tries the stored copy, then the loader, and posts the
 * result back to the main thread, where `finish` stores it and signals. The maps are touched only
 * on the main thread and so need no lock. The generation number ties each load to the period
 * between two `removeAll` calls.
 */
#include "halo/avatar/AvatarImageCache.h"

#include <fstream>
#include <iterator>

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QImageReader>

#include "support/AtomicFile.h"
#include "support/BlockingWork.h"
#include "support/Sha256.h"
#include "support/Text.h"
#include "support/Url.h"
#include "support/XdgPaths.h"

namespace ruzovired {

namespace {

// Megabytes a decoded avatar may take; a header declaring more is refused before any pixel.
constexpr int kAvatarAllocationLimitMB = 64;

}  // namespace

AvatarImageCache::AvatarImageCache(std::optional<std::filesystem::path> directory, Loader loader,
                                   Reader reader, QObject* parent)
    : QObject(parent),
      directory_(std::move(directory)),
      loader_(std::move(loader)),
      reader_(std::move(reader)) {}

// Asks the running loads to stop without waiting for them. They can outlive the cache because they
// hold copies of the loader and the reader and only a weak pointer to it.
AvatarImageCache::~AvatarImageCache() {
    for (auto& [url, task] : tasks_) {
        task.request_stop();
    }
}

// The application object must exist before the first call, since it becomes the parent that
// deletes the cache. Without a cache folder the images stay in memory only.
AvatarImageCache& AvatarImageCache::shared() {
    static AvatarImageCache* cache = [] {
        const auto base = xdg::appCacheDir();
        auto* made = new AvatarImageCache(base ? std::optional(*base / "avatars") : std::nullopt,
                                          httpsLoader(), &diskReader, QCoreApplication::instance());
        return made;
    }();
    return *cache;
}

AvatarImageCache::Loader AvatarImageCache::httpsLoader(std::optional<std::string> caFile) {
    return [caFile](const std::string& url, std::uint64_t maxBytes, std::stop_token stop) {
        HttpsGet::Options options;
        options.maxBytes = maxBytes;
        options.caFile = caFile;
        options.stop = std::move(stop);
        return HttpsGet::get(url, options);
    };
}

std::optional<std::string> AvatarImageCache::diskReader(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::string bytes;
    // One byte over the limit makes an oversized file recognisable without reading it whole: a 5
    // MB file yields 2,097,153 bytes, which `decode` refuses.
    bytes.resize(kMaxBytes + 1);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

// Two hex digits per hash byte (0xA7 gives "a7") make 64 characters plus the extension, so slashes
// or great length in a URL never reach the file system.
std::string AvatarImageCache::fileName(const std::string& url) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string name;
    for (const std::uint8_t byte : sha256(url)) {
        name += hex[byte >> 4];
        name += hex[byte & 0xF];
    }
    return name + ".img";
}

bool AvatarImageCache::isHTTPS(const std::string& url) {
    const auto parsed = Url::parse(url);
    return parsed && asciiLowercase(parsed->scheme()) == "https";
}

std::optional<QImage> AvatarImageCache::decode(const std::string& bytes) {
    if (bytes.size() > kMaxBytes) {
        return std::nullopt;
    }
    // Wraps the bytes without copying them, so `bytes` must outlive the buffer and the reader, as
    // it does within this call.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kAvatarAllocationLimitMB);
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    image.detach();
    return image;
}

std::optional<QImage> AvatarImageCache::image(const std::optional<std::string>& url) {
    if (!url || !isHTTPS(*url)) {
        return std::nullopt;
    }
    if (const auto found = images_.find(*url); found != images_.end()) {
        return found->second;
    }
    if (attempted_.contains(*url)) {
        return std::nullopt;
    }
    // Marked before the load starts, so repeated calls while it runs, or after it failed, queue no
    // second one.
    attempted_.insert(*url);
    start(*url);
    return std::nullopt;
}

void AvatarImageCache::start(const std::string& url) {
    std::stop_source& task = tasks_[url];
    const std::uint64_t generation = generation_;
    std::optional<std::filesystem::path> path;
    if (directory_) {
        path = *directory_ / fileName(url);
    }
    // Tested only in the queued call on the main thread; the worker itself never touches the
    // cache.
    QPointer<AvatarImageCache> weak(this);
    QThreadPool& workers = blockingWorkPool(BlockingWork::avatarLoads);
    workers.start([weak, url, generation, path, stop = task.get_token(), loader = loader_, reader = reader_] {
        Loaded loaded;
        if (path) {
            // A stored copy that is missing or does not decode falls through to the network.
            if (const auto bytes = reader(*path)) {
                loaded.image = decode(*bytes);
            }
        }
        if (!loaded.image && !stop.stop_requested()) {
            const auto result = loader(url, kMaxBytes, stop);
            const auto* response = std::get_if<HttpsGet::Response>(&result);
            // The size is checked again because the loader is supplied from outside and might not
            // keep to the limit.
            if (response && response->status >= 200 && response->status <= 299 &&
                response->body.size() <= kMaxBytes) {
                loaded.image = decode(response->body);
                // Only bytes that decoded are kept for the disk, and an image read from disk
                // leaves `fetched` empty, so it is not written again.
                if (loaded.image) {
                    loaded.fetched = response->body;
                }
            }
        }
        // Posted to the application object rather than the cache, which may be gone by now.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, url, generation, loaded = std::move(loaded)]() mutable {
                if (weak) {
                    weak->finish(url, generation, std::move(loaded));
                }
            },
            Qt::QueuedConnection);
    });
}

void AvatarImageCache::finish(const std::string& url, std::uint64_t generation, Loaded loaded) {
    // A load begun in generation 0 that ends after `removeAll` made it 1 is dropped. Returning
    // before the erase matters: the same URL may be loading again, and its new stop source must
    // stay.
    if (generation != generation_) {
        return;
    }
    tasks_.erase(url);
    if (!loaded.image) {
        return;
    }
    if (directory_ && loaded.fetched) {
        try {
            createPrivateDirectories(*directory_);
            writeFileAtomically(*directory_ / fileName(url), *loaded.fetched, 0600);
        } catch (const std::exception&) {
            // The image still shows; it is fetched again at the next launch.
        }
    }
    // Stored before the signal, so a slot that calls `image` again finds it.
    images_[url] = *loaded.image;
    emit imagesChanged();
}

void AvatarImageCache::removeAll() {
    // Raised before anything is cleared, so results already queued for the main thread cannot
    // bring old images back.
    ++generation_;
    for (auto& [url, task] : tasks_) {
        task.request_stop();
    }
    tasks_.clear();
    attempted_.clear();
    images_.clear();
    emit imagesChanged();
    if (directory_) {
        // With an error code, a folder that cannot be deleted raises no exception.
        std::error_code ignored;
        std::filesystem::remove_all(*directory_, ignored);
    }
}

}  // namespace ruzovired
