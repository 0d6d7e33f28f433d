/*
 * Serves company images from memory first, then from a file, then from the network. The first
 * image call for an address that is not in memory starts its disk read in the background;
 * fetchIfNeeded waits for that read and downloads only when it brings nothing new to report. A
 * download is checked and decoded before it is written to disk and then put in memory. The maps
 * sit in a shared State behind one lock, which is not held during disk reads, downloads or waits.
 */
#include "library/marks/CompanyMarkCache.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "halo/avatar/AvatarImageCache.h"
#include "library/marks/CompanyMarkRefusal.h"
#include "support/AtomicFile.h"
#include "support/BlockingWork.h"
#include "support/Text.h"
#include "support/Url.h"
#include "support/XdgPaths.h"

namespace ruzovired {

namespace {

// The path's extension in lower case when it is 1 to 5 letters or digits; nothing otherwise.
std::optional<std::string> markExtension(const std::string& url) {
    const auto parsed = Url::parse(url);
    if (!parsed) {
        return std::nullopt;
    }
    const auto& path = parsed->path();
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path is the name.
    const auto name = path.substr(path.rfind('/') + 1);
    const auto dot = name.rfind('.');
    // A name that only starts with a dot, such as ".png", has no extension. For "logo.tar.gz" the
    // last dot counts and gives "gz".
    if (dot == std::string::npos || dot == 0) {
        return std::nullopt;
    }
    const auto extension = name.substr(dot + 1);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(extension.data());
    const auto length = static_cast<std::int32_t>(extension.size());
    std::int32_t index = 0;
    int characters = 0;
    while (index < length) {
        UChar32 character = 0;
        U8_NEXT(bytes, index, length, character);
        // U8_NEXT gives a negative value for malformed UTF-8, which is refused along with anything
        // that is not a letter or number.
        if (character < 0 || (U_GET_GC_MASK(character) & (U_GC_L_MASK | U_GC_N_MASK)) == 0) {
            return std::nullopt;
        }
        ++characters;
    }
    // Counts characters, not bytes, so accented letters count once. "logo." ends up here with 0.
    if (characters < 1 || characters > 5) {
        return std::nullopt;
    }
    return lowercased(extension);
}

}  // namespace

CompanyMarkCache::CompanyMarkCache(std::filesystem::path directory, Loader loader, Reader reader)
    : state_(std::make_shared<State>()), loader_(std::move(loader)), reader_(std::move(reader)) {
    state_->directory = std::move(directory);
}

std::shared_ptr<CompanyMarkCache> CompanyMarkCache::shared() {
    // Runs once per process, and the outcome sticks: if there is no data folder at the first call,
    // later calls get null too.
    static const std::shared_ptr<CompanyMarkCache> cache = []() -> std::shared_ptr<CompanyMarkCache> {
        const auto base = xdg::appDataDir();
        if (!base) {
            return nullptr;
        }
        return std::make_shared<CompanyMarkCache>(*base / "company-marks", httpsLoader(), &diskReader);
    }();
    return cache;
}

CompanyMarkCache::Loader CompanyMarkCache::httpsLoader(std::optional<std::string> caFile) {
    return [caFile](const std::string& url, std::uint64_t maxBytes, std::uint64_t& refusedBytes) {
        HttpsGet::Options options;
        options.maxBytes = maxBytes;
        options.caFile = caFile;
        return HttpsGet::get(url, options, refusedBytes);
    };
}

std::optional<std::string> CompanyMarkCache::diskReader(const std::filesystem::path& path) {
    return AvatarImageCache::diskReader(path);
}

std::string CompanyMarkCache::fileName(const std::string& url) {
    // The avatar cache's name is the same digest with its own fixed extension.
    const auto digest = AvatarImageCache::fileName(url);
    // Cuts the avatar cache's extension off and adds its own: "logo.PNG" ends in ".png", a name
    // without a usable extension in ".img".
    return digest.substr(0, digest.rfind('.')) + "." + markExtension(url).value_or("img");
}

std::optional<QImage> CompanyMarkCache::decode(const std::string& bytes) {
    // Applies to files read back as well as to downloads, so an oversized file on disk counts as a
    // miss.
    if (bytes.size() > kMaxBytes) {
        return std::nullopt;
    }
    return AvatarImageCache::decode(bytes);
}

std::optional<QImage> CompanyMarkCache::image(const std::string& url) {
    std::lock_guard guard(state_->lock);
    if (const auto found = state_->images.find(url); found != state_->images.end()) {
        return found->second;
    }
    // An entry means the read is running or has ended without an image in memory; either way it is
    // not started again.
    if (state_->diskReads.contains(url)) {
        return std::nullopt;
    }
    auto promise = std::make_shared<std::promise<bool>>();
    // Registered under the same lock as the check above, so two callers cannot both start a read.
    state_->diskReads.emplace(url, promise->get_future().share());
    const auto file = state_->directory / fileName(url);
    // A queued read must not keep a dropped cache's state alive. It also copies the reader, as the
    // cache object may be gone by then.
    std::weak_ptr<State> weak = state_;
    // Disk reads have threads of their own: a fetch waits for its read, and with the read queued
    // behind it on the fetches' threads, neither would ever run.
    blockingWorkPool(BlockingWork::companyMarkDiskReads).start([weak, promise, file, url, reader = reader_] {
        bool landed = false;
        if (const auto bytes = reader(file)) {
            if (const auto image = decode(*bytes)) {
                landed = true;
                if (const auto state = weak.lock()) {
                    std::lock_guard guard(state->lock);
                    // emplace leaves an existing entry alone, so an image fetched in the meantime
                    // is not replaced by the older file.
                    state->images.emplace(url, *image);
                }
            }
        }
        // Set after the image is stored and the lock released, so whoever waits in settle finds
        // the image in memory.
        promise->set_value(landed);
    });
    return std::nullopt;
}

bool CompanyMarkCache::settle(const std::string& url) {
    std::shared_future<bool> read;
    {
        std::lock_guard guard(state_->lock);
        const auto found = state_->diskReads.find(url);
        if (found == state_->diskReads.end()) {
            return false;
        }
        // The future is copied out so that the wait happens without the lock. The read needs that
        // lock to store its image, and waiting while holding it would block both for good.
        read = found->second;
    }
    return read.get();
}

bool CompanyMarkCache::reportLandedDiskRead(const std::string& url) {
    if (!settle(url)) {
        return false;
    }
    std::lock_guard guard(state_->lock);
    // insert reports true only the first time, so one landed read is announced to one caller.
    return state_->reportedDiskReads.insert(url).second;
}

bool CompanyMarkCache::fetchIfNeeded(const std::string& url) {
    // An image in memory can still be news: an earlier image call may have started the read that
    // brought it, with nobody told yet. One that came from a download gives false here.
    if (image(url)) {
        return reportLandedDiskRead(url);
    }
    if (reportLandedDiskRead(url)) {
        return true;
    }
    try {
        fetch(url);
        return true;
    } catch (const std::exception& error) {
        // The failure is not remembered, so the next call for this address tries the download
        // again.
        log_.notice(std::string("company mark: not cached \u2014 ") + error.what());
        return false;
    }
}

void CompanyMarkCache::fetch(const std::string& url) {
    const auto parsed = Url::parse(url);
    if (!parsed || asciiLowercase(parsed->scheme()) != "https") {
        throw CompanyMarkRefusal::notHTTPS();
    }
    std::uint64_t refusedBytes = 0;
    const auto result = loader_(url, kMaxBytes, refusedBytes);
    if (const auto* failure = std::get_if<HttpsGet::Failure>(&result)) {
        switch (*failure) {
            case HttpsGet::Failure::refusedURL:
                throw CompanyMarkRefusal::notHTTPS();
            case HttpsGet::Failure::tooLarge:
                throw CompanyMarkRefusal::tooLarge(static_cast<std::int64_t>(refusedBytes));
            case HttpsGet::Failure::transfer:
            case HttpsGet::Failure::cancelled:
                throw std::runtime_error("the transfer failed");
        }
    }
    const auto& response = std::get<HttpsGet::Response>(result);
    if (response.status < 200 || response.status > 299) {
        throw CompanyMarkRefusal::badStatus(response.status);
    }
    // The limit passed to the loader is only a request, and loaders are supplied from outside, so
    // the body is measured here too: 524,288 bytes pass, 524,289 do not.
    if (response.body.size() > kMaxBytes) {
        throw CompanyMarkRefusal::tooLarge(static_cast<std::int64_t>(response.body.size()));
    }
    const auto image = decode(response.body);
    if (!image) {
        throw CompanyMarkRefusal::notAnImage();
    }
    createPrivateDirectories(state_->directory);
    // The file, readable and writable by its owner only, comes before the memory entry: if writing
    // throws, the image is not kept in memory either.
    writeFileAtomically(state_->directory / fileName(url), response.body, 0600);
    std::lock_guard guard(state_->lock);
    state_->images[url] = *image;
}

}  // namespace ruzovired
