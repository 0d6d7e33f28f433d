/*
 * Checks a cache of company logo images through a folder on disk, a loader that can be scripted,
 * and a local https server. A mark's file is named from its address, so a fixture can place the
 * file before the first ask and prove that no request is made. Fetches are followed through their
 * results: the returned flag or thrown refusal, the files left in the folder, and the image the
 * cache then holds. Loaders that count write into an atomic owned by the test, which must outlive
 * the cache holding the loader.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include <QtCore/QThreadPool>

#include "common/PngBytes.h"
#include "common/TempDir.h"
#include "library/marks/CompanyMarkCache.h"
#include "library/marks/CompanyMarkRefusal.h"
#include "servers/LoopbackCertificate.h"
#include "servers/LoopbackServer.h"
#include "support/BlockingWork.h"
#include "support/Sha256.h"

namespace ruzovired {
namespace {

using testing::LoopbackAnswer;
using testing::LoopbackCertificate;
using testing::LoopbackServer;
using testing::TempDir;

// Its 6 by 3 size is what a later test compares, to show that the image it gets back is the one
// written to disk.
std::string markPng() {
    return testing::pngBytes(6, 3, Qt::blue);
}

// Zero bytes are appended after the complete PNG, so the body reaches an exact length while the
// picture at its start stays whole. The size must exceed that of the small PNG, since resize would
// otherwise cut into it.
std::string markPngOfSize(std::size_t size) {
    auto png = markPng();
    png.resize(size, '\0');
    return png;
}

// Two lowercase digits per byte, high half first: 0xA3 gives "a3" and 0x05 gives "05", so leading
// zeros are kept.
std::string markHex(const std::string& text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t byte : sha256(text)) {
        out += hex[byte >> 4];
        out += hex[byte & 0xF];
    }
    return out;
}

// An https server with its own authority, and a cache in a temporary folder that trusts it.
struct MarkHttpsServer {
    // Members are built in this order and destroyed in reverse. The folder comes first because the
    // authority path and the cache's folder derive from it, and it is removed only after the cache
    // and the server are gone.
    TempDir folder;
    LoopbackCertificate certificate = LoopbackCertificate::make();
    LoopbackServer server{certificate};
    // Only the path exists while the cache and its loader are built. The constructor body writes
    // the file after all the members, so it is there before a test can fetch.
    std::string caFile = (folder / "authority.pem").string();
    CompanyMarkCache cache{folder / "company-marks", CompanyMarkCache::httpsLoader(caFile),
                           &CompanyMarkCache::diskReader};

    MarkHttpsServer() { certificate.writeAuthority(caFile); }
    std::string url(const std::string& path) const { return server.baseURL() + path; }
    // Counts whatever entries the folder holds, not just files with the expected name, so a
    // leftover partial file would show up too. A folder not yet created counts as 0, because
    // directory_iterator would throw on it.
    std::size_t files() const {
        std::error_code ignored;
        if (!std::filesystem::exists(folder / "company-marks", ignored)) {
            return 0;
        }
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(folder / "company-marks"),
                          std::filesystem::directory_iterator()));
    }
};

LoopbackAnswer markAnswer(int status, std::string body) {
    LoopbackAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    return answer;
}

// Answers 404 to everything, counting the requests.
CompanyMarkCache::Loader markNotFoundLoader(std::atomic<int>& requests) {
    // The counter is held by reference, so it has to be declared before the cache that takes this
    // loader. The byte count passed as the last argument is left untouched.
    return [&requests](const std::string&, std::uint64_t, std::uint64_t&) -> HttpsGet::Result {
        ++requests;
        return HttpsGet::Response{404, {}};
    };
}

// Turns the thrown refusal into a value that can be compared: nullopt means the fetch went
// through. An exception of another type is not caught and fails the test.
std::optional<CompanyMarkRefusal> markRefusalOf(CompanyMarkCache& cache, const std::string& url) {
    try {
        cache.fetch(url);
    } catch (const CompanyMarkRefusal& refusal) {
        return refusal;
    }
    return std::nullopt;
}

// A cache whose folder already holds the mark of `url`; its loader answers 404 and counts.
struct MarkOnDisk {
    // The members, including the url declared last, are ready before this body runs. The temporary
    // stream closes at the end of its statement, so the whole PNG is written out before anyone
    // asks the cache.
    MarkOnDisk() {
        std::filesystem::create_directories(folder / "company-marks");
        std::ofstream(folder / "company-marks" / CompanyMarkCache::fileName(url), std::ios::binary)
            << markPng();
    }

    TempDir folder;
    std::atomic<int> requests{0};
    CompanyMarkCache cache{folder / "company-marks", markNotFoundLoader(requests),
                           &CompanyMarkCache::diskReader};
    std::string url = "https://cdn.example.com/acme.png";
};

// The digest covers the address as given, with its query and capitals, while the extension leaves
// the query out and is lowercased. An absent extension, the eight characters of "jpeg2000" and the
// hyphen in "we-b" each fall back to "img".
TEST(CompanyMarkCache, FilesAreNamedByTheAddressDigestAndItsShortExtension) {
    const struct {
        const char* url;
        const char* extension;
    } cases[] = {
        {"https://cdn.example.com/logos/logo.PNG", "png"},
        {"https://cdn.example.com/logo.svg", "svg"},
        {"https://cdn.example.com/logo.png?size=64", "png"},
        {"https://cdn.example.com/logo", "img"},
        {"https://cdn.example.com/logo.jpeg2000", "img"},
        {"https://cdn.example.com/logo.we-b", "img"},
        {"not an address", "img"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(CompanyMarkCache::fileName(c.url), markHex(c.url) + "." + c.extension);
    }
}

TEST(CompanyMarkCache, AFileOnDiskServesTheFirstAskWithoutARequestAndOnlyTheFirst) {
    MarkOnDisk disk;
    // The names bind by position to the fixture's fields, so they must follow the order in which
    // the fields are declared there.
    auto& [folder, requests, cache, url] = disk;

    // The ask returns empty at once and starts the disk read elsewhere. fetchIfNeeded then waits
    // for that read and reports true because an image landed; the next call reports false, since
    // nothing new arrived. The counter at 0 shows that the loader was not used.
    EXPECT_FALSE(cache.image(url));
    EXPECT_FALSE(cache.image(url)) << "a second ask starts no second read";
    EXPECT_TRUE(cache.fetchIfNeeded(url));
    EXPECT_FALSE(cache.fetchIfNeeded(url));
    ASSERT_TRUE(cache.image(url));
    EXPECT_EQ(cache.image(url)->size(), QSize(6, 3));
    EXPECT_EQ(requests, 0);
}

TEST(CompanyMarkCache, AFetchOnTheSharedPoolGetsItsDiskReadWhenThePoolHasOneThread) {
    MarkOnDisk disk;
    auto& [folder, requests, cache, url] = disk;
    QThreadPool& shared = *QThreadPool::globalInstance();
    const int threads = shared.maxThreadCount();
    // With a single thread, a read queued on this same pool could not start while the fetch
    // occupies the thread waiting for it. The limit belongs to the whole process, so the old value
    // is put back afterwards for other tests.
    shared.setMaxThreadCount(1);

    // The one thread fetches; the fetch waits for the read the ask started.
    std::atomic<bool> landed{false};
    shared.start([&] {
        (void)disk.cache.image(disk.url);
        landed = disk.cache.fetchIfNeeded(disk.url);
    });
    // The one-minute bound makes a deadlock show up as a failed expectation rather than a test
    // that hangs.
    EXPECT_TRUE(shared.waitForDone(60'000));
    shared.setMaxThreadCount(threads);
    EXPECT_TRUE(landed);
    EXPECT_EQ(requests, 0);
}

TEST(CompanyMarkCache, ARefusedAddressStaysWithoutAnImageForTheProcess) {
    TempDir folder;
    std::atomic<int> requests{0};
    CompanyMarkCache cache(folder / "company-marks", markNotFoundLoader(requests),
                           &CompanyMarkCache::diskReader);
    const std::string url = "https://cdn.example.com/gone.png";
    EXPECT_FALSE(cache.fetchIfNeeded(url));
    EXPECT_EQ(requests, 1);
    EXPECT_FALSE(cache.image(url));
    // Settling gives no image either for an address already refused or for one that was not asked
    // for before.
    EXPECT_FALSE(cache.settle(url));
    EXPECT_FALSE(cache.settle("https://never.example.com/asked.png"));
}

TEST(CompanyMarkCacheOverHttps, BodiesAreTakenUpToTheLimitAndOnlyWhenTheyAreImages) {
    MarkHttpsServer https;
    // Chunked, the body announces no length, and it stalls instead of ending. The loader can
    // refuse it only by counting bytes as they arrive and stopping past the limit, which is why
    // the expected refusal carries 524'289 and not 5'000'000.
    LoopbackAnswer chunked = markAnswer(200, markPngOfSize(5'000'000));
    chunked.chunkedBody().stalledAfterBody();
    https.server.script("GET", "/exact.png", markAnswer(200, markPngOfSize(CompanyMarkCache::kMaxBytes)));
    https.server.script("GET", "/over.png", markAnswer(200, markPngOfSize(CompanyMarkCache::kMaxBytes + 1)));
    https.server.script("GET", "/endless.png", chunked);
    // The 304 and 404 answers carry a valid PNG, so the status alone must refuse them; 299 shows
    // that the accepted range reaches the end of the 2xx codes.
    https.server.script("GET", "/moved.png", markAnswer(304, markPng()));
    https.server.script("GET", "/missing.png", markAnswer(404, markPng()));
    https.server.script("GET", "/ok299.png", markAnswer(299, markPng()));
    https.server.script("GET", "/page.png", markAnswer(200, "<html><body>no logo</body></html>"));
    const struct {
        const char* name;
        std::string path;
        std::optional<CompanyMarkRefusal> refusal;
    } cases[] = {
        {"exactly the limit", "/exact.png", std::nullopt},
        {"one byte over", "/over.png", CompanyMarkRefusal::tooLarge(524'289)},
        {"an endless body", "/endless.png", CompanyMarkRefusal::tooLarge(524'289)},
        {"not modified", "/moved.png", CompanyMarkRefusal::badStatus(304)},
        {"not found", "/missing.png", CompanyMarkRefusal::badStatus(404)},
        {"status 299", "/ok299.png", std::nullopt},
        {"a web page", "/page.png", CompanyMarkRefusal::notAnImage()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto url = https.url(c.path);
        // Counting before and after catches files under other names as well: a refusal must add
        // none, and a success exactly one.
        const auto before = https.files();
        EXPECT_EQ(markRefusalOf(https.cache, url), c.refusal);
        const auto file = https.folder / "company-marks" / CompanyMarkCache::fileName(url);
        EXPECT_EQ(std::filesystem::exists(file), !c.refusal);
        EXPECT_EQ(https.files(), before + (c.refusal ? 0 : 1));
        EXPECT_EQ(https.cache.image(url).has_value(), !c.refusal);
    }
    // Lets go of the answer still stalled for /endless.png before the fixture is torn down.
    https.server.releaseHeld();
}

TEST(CompanyMarkCacheOverHttps, PlainHttpIsRefusedBeforeAnyRequest) {
    MarkHttpsServer https;
    https.server.script("GET", "/logo.png", markAnswer(200, markPng()));
    auto plain = https.url("/logo.png");
    // Replaces the five characters of "https", so host, port and path stay the same and only the
    // scheme differs.
    plain.replace(0, 5, "http");
    EXPECT_EQ(markRefusalOf(https.cache, plain), CompanyMarkRefusal::notHTTPS());
    EXPECT_FALSE(https.cache.fetchIfNeeded(plain));
    EXPECT_EQ(https.server.requests().size(), 0u);

    auto upper = https.url("/logo.png");
    // The scheme is compared without regard to case, so "HTTPS" is fetched like "https".
    upper.replace(0, 5, "HTTPS");
    EXPECT_TRUE(https.cache.fetchIfNeeded(upper));
    // Disk reads run on a pool of their own; waiting for it keeps a read from outlasting the cache
    // and the temporary folder.
    blockingWorkPool(BlockingWork::companyMarkDiskReads).waitForDone();
}

}  // namespace
}  // namespace ruzovired
