/*
 * Exercises a cache that answers at once from what it holds and fetches the rest in the
 * background, first against a scripted loader and then against a loopback HTTPS server. A test
 * asks for an address to start a load, waits by polling the cache or by settling the worker pool
 * and the event queue, then asks again and checks the request count and the folder on disk. A
 * second cache over the same folder stands for a new launch. Scripts and servers are declared
 * before the caches whose loaders depend on them, so they outlive them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>

#include <QtCore/QCryptographicHash>

#include "common/EventLoopWait.h"
#include "common/PngBytes.h"
#include "common/TempDir.h"
#include "halo/avatar/AvatarImageCache.h"
#include "servers/LoopbackCertificate.h"
#include "servers/LoopbackServer.h"
#include "support/BlockingWork.h"

namespace ruzovired {
namespace {

using testing::LoopbackAnswer;
using testing::LoopbackCertificate;
using testing::LoopbackServer;
using testing::TempDir;
using testing::waitUntil;

const std::string avatarURL = "https://cdn.example.com/a.png";

std::string avatarPng(int width = 4, int height = 4) {
    return testing::pngBytes(width, height, Qt::red);
}

// A valid PNG padded after its end to exactly `size` bytes.
std::string avatarPngOfSize(std::size_t size) {
    std::string png = avatarPng();
    // The resize would also cut, so `size` must not be below the length of the small PNG. Zeros
    // after the end of the image leave it decodable, which lets a body at the limit and one a byte
    // over it differ in length alone.
    png.resize(size, '\0');
    return png;
}

// Computes the CRC-32 that PNG chunks carry, one bit at a time with the reflected polynomial,
// starting from all ones and inverting at the end.
std::uint32_t avatarCrc(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) {
            // The subtraction turns the low bit into a mask without a branch: 1 becomes 0xFFFFFFFF
            // and lets the polynomial through, 0 stays 0 and leaves only the shift.
            crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
        }
    }
    return ~crc;
}

// A small PNG whose header declares 30000 × 30000 pixels (with a correct header checksum).
std::string avatarHugeHeaderPng() {
    std::string png = avatarPng();
    // PNG stores its integers with the high byte first, so 30000 (0x7530) is written as 00 00 75
    // 30.
    auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            png[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
        }
    };
    // The 8-byte signature, the chunk length and the chunk type take 16 bytes, so the width lies
    // at 16 and the height at 20.
    put32(16, 30000);
    put32(20, 30000);
    // The checksum covers the 4 type bytes and the 13 header bytes, 17 from offset 12, and is
    // stored right after them at 29. It has to be computed once both sizes are in place, or the
    // image would be refused for a bad checksum instead of its dimensions.
    put32(29, avatarCrc(png.substr(12, 17)));
    return png;
}

// A loader that answers from a script, counts requests and can hold them until released.
struct AvatarLoaderScript {
    std::mutex mutex;
    std::map<std::string, HttpsGet::Result> answers;
    std::atomic<int> requests{0};
    std::promise<void> gate;
    // Initialised from `gate`, so it must stay declared after it. Once the gate is set, the future
    // remains ready and later loads pass without waiting, even with `holds` still true.
    std::shared_future<void> released = gate.get_future().share();
    bool holds = false;

    AvatarImageCache::Loader loader() {
        return [this](const std::string& url, std::uint64_t, std::stop_token) -> HttpsGet::Result {
            // Counted before the wait, so a test can tell that a load has begun while it is still
            // being held.
            ++requests;
            if (holds) {
                released.wait();
            }
            std::lock_guard lock(mutex);
            const auto found = answers.find(url);
            // An address without a scripted answer gets an empty 404, so an unexpected request
            // shows up as a failed load as well as in the count.
            return found != answers.end() ? found->second : HttpsGet::Result(HttpsGet::Response{404, {}});
        };
    }
};

// Lets outstanding loads finish and their results arrive. The pool comes first: events drained
// before the workers end would miss whatever they post afterwards.
void avatarSettle() {
    blockingWorkPool(BlockingWork::avatarLoads).waitForDone();
    testing::drainPostedEvents();
}

TEST(AvatarImageCache, TwoCallsBeforeTheLoadEndsMakeOneRequestAndTheImageIsWrittenUnderItsDigest) {
    TempDir folder;
    AvatarLoaderScript script;
    // Holding the loader guarantees that both asks below happen while the first load is still
    // running; otherwise a quick answer could hide a missing merge of requests.
    script.holds = true;
    script.answers[avatarURL] = HttpsGet::Response{200, avatarPngOfSize(AvatarImageCache::kMaxBytes)};
    AvatarImageCache cache(folder.path() / "avatars", script.loader(), &AvatarImageCache::diskReader);
    EXPECT_FALSE(cache.image(avatarURL));
    EXPECT_FALSE(cache.image(avatarURL));
    script.gate.set_value();
    ASSERT_TRUE(waitUntil([&] { return cache.image(avatarURL).has_value(); }));
    EXPECT_EQ(script.requests, 1);
    const auto file = folder.path() / "avatars" / AvatarImageCache::fileName(avatarURL);
    EXPECT_EQ(std::filesystem::file_size(file), AvatarImageCache::kMaxBytes);
    // A SHA-256 digest is 32 bytes, so 64 hex digits, and ".img" adds 4.
    EXPECT_EQ(AvatarImageCache::fileName(avatarURL).size(), 68U);
    EXPECT_EQ(AvatarImageCache::fileName(avatarURL),
              QCryptographicHash::hash(QByteArray::fromStdString(avatarURL), QCryptographicHash::Sha256)
                      .toHex()
                      .toStdString() +
                  ".img")
        << "named by the digest of the text as passed";

    // This script has no answers, so an image from the second cache can only come from the file
    // the first one wrote.
    AvatarLoaderScript silent;
    AvatarImageCache relaunched(folder.path() / "avatars", silent.loader(), &AvatarImageCache::diskReader);
    relaunched.image(avatarURL);
    ASSERT_TRUE(waitUntil([&] { return relaunched.image(avatarURL).has_value(); }));
    EXPECT_EQ(silent.requests, 0) << "the stored copy serves a new launch";
}

TEST(AvatarImageCache, BodiesThatFailGiveNoImageNoFileAndNoSecondRequest) {
    struct Case {
        const char* name;
        HttpsGet::Result answer;
    };
    const std::vector<Case> cases = {
        {"404", HttpsGet::Response{404, avatarPng()}},
        {"one byte over the limit",
         HttpsGet::Response{200, avatarPngOfSize(AvatarImageCache::kMaxBytes + 1)}},
        {"cut off as too large", HttpsGet::Failure::tooLarge},
        {"a header of 30000 x 30000", HttpsGet::Response{200, avatarHugeHeaderPng()}},
        {"not an image", HttpsGet::Response{200, "<html>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        AvatarLoaderScript script;
        script.answers[avatarURL] = c.answer;
        AvatarImageCache cache(folder.path() / "avatars", script.loader(), &AvatarImageCache::diskReader);
        cache.image(avatarURL);
        avatarSettle();
        EXPECT_FALSE(cache.image(avatarURL));
        // Settling again gives a wrongly started second load time to be counted before the check.
        avatarSettle();
        EXPECT_EQ(script.requests, 1);
        // The folder itself must be missing, so it may not be created before there is an image to
        // store.
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "avatars"));
        cache.removeAll();
        cache.image(avatarURL);
        avatarSettle();
        EXPECT_EQ(script.requests, 2) << "tried again after removeAll";
    }
}

TEST(AvatarImageCache, OnlyHttpsTextsLoadAndTheyAreKeptAsPassed) {
    TempDir folder;
    AvatarLoaderScript script;
    // The upper-case scheme must be accepted as https, yet the text must not be normalised on its
    // way to the loader, whose script knows only this spelling.
    const std::string upper = "HTTPS://cdn.example.com/a.png";
    script.answers[upper] = HttpsGet::Response{200, avatarPng()};
    AvatarImageCache cache(folder.path() / "avatars", script.loader(), &AvatarImageCache::diskReader);
    for (const std::optional<std::string>& text :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("http://cdn.example.com/a.png"),
          std::optional<std::string>("not a url")}) {
        EXPECT_FALSE(cache.image(text));
    }
    avatarSettle();
    EXPECT_EQ(script.requests, 0);
    cache.image(upper);
    ASSERT_TRUE(waitUntil([&] { return cache.image(upper).has_value(); }));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "avatars" / AvatarImageCache::fileName(upper)));
    EXPECT_FALSE(cache.image(avatarURL)) << "another text is another entry";
}

TEST(AvatarImageCache, RemoveAllDuringAFetchLeavesNoFileAndNoFolder) {
    TempDir folder;
    AvatarLoaderScript script;
    script.holds = true;
    script.answers[avatarURL] = HttpsGet::Response{200, avatarPng()};
    AvatarImageCache cache(folder.path() / "avatars", script.loader(), &AvatarImageCache::diskReader);
    int changes = 0;
    QObject::connect(&cache, &AvatarImageCache::imagesChanged, [&] { ++changes; });
    cache.image(avatarURL);
    // Waits until the worker is inside the loader; emptying the cache earlier would not test a
    // fetch already under way.
    ASSERT_TRUE(waitUntil([&] { return script.requests == 1; }));
    cache.removeAll();
    script.gate.set_value();
    avatarSettle();
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "avatars"));
    EXPECT_EQ(changes, 1) << "only the emptying was announced";
    // The gate is still open, so this load runs straight through. A second request proves that the
    // late answer to the first was dropped and not kept in memory.
    cache.image(avatarURL);
    ASSERT_TRUE(waitUntil([&] { return cache.image(avatarURL).has_value(); }));
    EXPECT_EQ(script.requests, 2);
}

TEST(AvatarImageCache, TheHttpsFetchRefusesOtherSchemesWithoutARequest) {
    HttpsGet::Options options;
    options.maxBytes = 10;
    for (const char* url : {"http://127.0.0.1:1/a.png", "file:///etc/passwd", "not a url"}) {
        const auto result = HttpsGet::get(url, options);
        ASSERT_TRUE(std::holds_alternative<HttpsGet::Failure>(result)) << url;
        // Expecting this particular failure tells a refusal of the address apart from a connection
        // that was tried and failed.
        EXPECT_EQ(std::get<HttpsGet::Failure>(result), HttpsGet::Failure::refusedURL) << url;
    }
}

// An https server with a certificate made for this test, and the fetch that trusts it.
struct AvatarHttpsServer {
    TempDir caFolder;
    LoopbackCertificate certificate = LoopbackCertificate::make();
    LoopbackServer server{certificate};
    std::string caFile = (caFolder / "authority.pem").string();
    std::string url = server.baseURL() + "/avatar.png";

    AvatarHttpsServer() { certificate.writeAuthority(caFile); }
    std::size_t requests() const { return server.requestCount("GET", "/avatar.png"); }
};

LoopbackAnswer avatarAnswer(std::string body) {
    LoopbackAnswer answer;
    answer.body = std::move(body);
    answer.headers.emplace_back("Content-Type", "image/png");
    return answer;
}

TEST(AvatarImageCacheOverHttps, AnImageOfExactlyTheCapShowsIsStoredAndServesTheNextLaunchWithoutARequest) {
    AvatarHttpsServer https;
    https.server.script("GET", "/avatar.png", avatarAnswer(avatarPngOfSize(AvatarImageCache::kMaxBytes)));
    TempDir folder;
    AvatarImageCache cache(folder.path() / "avatars", AvatarImageCache::httpsLoader(https.caFile),
                           &AvatarImageCache::diskReader);
    cache.image(https.url);
    ASSERT_TRUE(waitUntil([&] { return cache.image(https.url).has_value(); }));
    // The decoded size shows that the padding up to the cap did not disturb the image.
    EXPECT_EQ(cache.image(https.url)->size(), QSize(4, 4));
    EXPECT_EQ(std::filesystem::file_size(folder.path() / "avatars" / AvatarImageCache::fileName(https.url)),
              AvatarImageCache::kMaxBytes);

    AvatarImageCache relaunched(folder.path() / "avatars", AvatarImageCache::httpsLoader(https.caFile),
                                &AvatarImageCache::diskReader);
    relaunched.image(https.url);
    ASSERT_TRUE(waitUntil([&] { return relaunched.image(https.url).has_value(); }));
    EXPECT_EQ(https.requests(), 1U);
}

TEST(AvatarImageCacheOverHttps, WhatAServerSendsWrongGivesNoImageAndNoFile) {
    struct Case {
        const char* name;
        LoopbackAnswer answer;
        bool trusted = true;
    };
    const std::string tooLarge = avatarPngOfSize(AvatarImageCache::kMaxBytes + 1);
    // A whole, valid PNG: taken as it stands, it would show.
    const std::string shortPng = avatarPng();
    const std::vector<Case> cases = {
        {"one byte over the cap, by Content-Length", avatarAnswer(tooLarge)},
        {"one byte over the cap, chunked and never ending",
         avatarAnswer(tooLarge).chunkedBody().stalledAfterBody()},
        {"ended short of its Content-Length", avatarAnswer(shortPng).declaringLength(shortPng.size() + 1000)},
        {"a header of 30000 x 30000", avatarAnswer(avatarHugeHeaderPng())},
        {"a certificate no authority vouches for", avatarAnswer(avatarPng()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AvatarHttpsServer https;
        https.server.script("GET", "/avatar.png", c.answer);
        TempDir folder;
        AvatarImageCache cache(
            folder.path() / "avatars",
            AvatarImageCache::httpsLoader(c.trusted ? std::optional(https.caFile) : std::nullopt),
            &AvatarImageCache::diskReader);
        cache.image(https.url);
        avatarSettle();
        EXPECT_FALSE(cache.image(https.url));
        // With an unknown authority the TLS handshake fails before any HTTP request is sent, so
        // the server counts none.
        EXPECT_EQ(https.requests(), c.trusted ? 1U : 0U);
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "avatars"));
    }
}

}  // namespace
}  // namespace ruzovired
