/*
 * Runs UpdateDownloader against a loopback server and checks both the returned file and what stays
 * in the cache folder. A test builds a candidate that states the length and signature of the
 * genuine archive, then lets the server answer with the same bytes, altered bytes, an error status
 * or a held reply. Success gives an UpdateArchiveFile whose lifetime bounds that of the file on
 * disk. After a mismatch, a 404 or a stop, the cache folder must hold nothing.
 */
#include "updates/UpdateDownloader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "UpdateTestArchive.h"
#include "UpdateTestFailure.h"
#include "UpdateTestKey.h"
#include "common/TempDir.h"
#include "servers/LoopbackServer.h"
#include "support/CancellationError.h"
#include "updates/UpdateFeed.h"
#include "updates/UpdateFetchError.h"

namespace ruzovired {
namespace {

using testing::LoopbackAnswer;
using testing::LoopbackServer;
using testing::TempDir;
using testing::UpdateTestKey;

class UpdateDownloaderTest : public ::testing::Test {
  protected:
    // Length and signature are computed from the bytes passed in, not from what the server sends.
    // That is how a test describes one archive and serves another.
    UpdateCandidate candidateFor(const std::string& archive, std::string path = "/builds/4100.tar.gz") const {
        return UpdateCandidate{
            "4100", "0.5.0",
            UpdateArchive{UpdateFeed::runningMachine(), *Url::parse(server.baseURL() + path), archive.size(),
                          *UpdatePublicKey::decodeSignature(key.signBase64(archive))}};
    }
    void serveArchive(const std::string& body, const std::string& path = "/builds/4100.tar.gz") {
        // The handler keeps its own copy of the body, since it runs for requests that arrive after
        // this method has returned.
        server.respond("GET", path, [body](const auto&) {
            LoopbackAnswer answer;
            answer.body = body;
            return answer.withHeader("Content-Type", "application/gzip");
        });
    }
    std::vector<std::string> cacheEntries() const {
        std::vector<std::string> names;
        std::error_code ignored;
        // The error_code overload yields an empty range when the folder doesn't exist, so an empty
        // result means either no folder or no entries.
        for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    LoopbackServer server;
    // The key and the cache folder must precede folder, downloader and archive, since the
    // downloader is constructed from the folder and the public key.
    UpdateTestKey key;
    TempDir cache;
    std::filesystem::path folder = cache.path() / "ai.brenvale.ruzovired" / "updates";
    UpdateDownloader downloader{folder, key.publicKey()};
    std::string archive = testing::makeUpdateTestArchive(testing::updateTestBuild("4100"));
};

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST_F(UpdateDownloaderTest, AnArchiveOfTheFeedsLengthAndSignatureIsKeptPrivatelyUntilItsValueGoes) {
    serveArchive(archive);
    // Holds a copy of the path that outlives the file value, so the check after the inner scope
    // can still look for the file.
    std::filesystem::path kept;
    {
        const UpdateArchiveFile file = downloader.download(candidateFor(archive));
        kept = file.path();
        EXPECT_EQ(kept, folder / "4100.tar.gz");
        EXPECT_EQ(fileBytes(kept), archive);
        struct stat status {};
        ASSERT_EQ(stat(kept.c_str(), &status), 0);
        // The mask drops the file type bits and keeps the permission, setuid, setgid and sticky
        // bits, so 0600 must match exactly.
        EXPECT_EQ(status.st_mode & 07777, 0600u);
        ASSERT_EQ(stat(folder.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0700u);
    }
    EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST_F(UpdateDownloaderTest, AnArchiveThatDoesNotMatchTheFeedIsRefusedAndDeleted) {
    std::string flipped = archive;
    // Flipping one bit keeps the length unchanged, so this archive passes the length check and has
    // to be caught by its signature.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x01);
    using Verification = UpdateVerificationError;
    struct MismatchedArchive {
        std::string name;
        std::string served;
        testing::UpdateFailureCase expected;
    };
    const std::string url = server.baseURL() + "/builds/4100.tar.gz";
    const std::vector<MismatchedArchive> mismatchedArchives = {
        {"one flipped byte", flipped,
         Verification::Case(Verification::BadSignature{Verification::Subject::archive})},
        {"one extra byte", archive + "x", Verification::Case(Verification::LengthMismatch{archive.size()})},
        {"truncated", archive.substr(0, archive.size() - 1),
         Verification::Case(Verification::LengthMismatch{archive.size()})},
        {"not there", "", UpdateFetchError::Case(UpdateFetchError::HTTPStatus{url, 404})},
    };
    for (const auto& mismatched : mismatchedArchives) {
        SCOPED_TRACE(mismatched.name);
        // This case ignores its served field. The route answers 404 instead, which must surface as
        // a fetch error and not as a length mismatch of an empty body.
        if (mismatched.name == "not there") {
            server.respond("GET", "/builds/4100.tar.gz",
                           [](const auto&) { return LoopbackAnswer::withStatus(404); });
        } else {
            serveArchive(mismatched.served);
        }
        // The candidate describes the unaltered archive in every case; only the served bytes
        // differ.
        EXPECT_EQ(testing::updateFailureOf([&] { downloader.download(candidateFor(archive)); }),
                  mismatched.expected);
        EXPECT_TRUE(cacheEntries().empty());
    }
}

TEST_F(UpdateDownloaderTest, WhatAnEarlierRunLeftUnderTheNameIsReplacedNotWrittenThrough) {
    std::filesystem::create_directories(folder);
    serveArchive(archive);
    // Nothing creates this path, so the link below dangles. Writing through the link would create
    // the target, and its absence afterwards shows that the link itself was replaced.
    const auto elsewhere = cache.path() / "elsewhere";
    for (const bool leftLink : {false, true}) {
        SCOPED_TRACE(leftLink ? "a link" : "a file");
        if (leftLink) {
            std::filesystem::create_symlink(elsewhere, folder / "4100.tar.gz");
        } else {
            std::ofstream(folder / "4100.tar.gz") << "left over";
        }
        // The value dies at the end of each pass and takes its file with it. The second pass
        // relies on that, as create_symlink fails when the name is taken.
        const UpdateArchiveFile file = downloader.download(candidateFor(archive));
        EXPECT_EQ(fileBytes(file.path()), archive);
        EXPECT_FALSE(std::filesystem::is_symlink(file.path()));
        EXPECT_FALSE(std::filesystem::exists(elsewhere));
    }
}

TEST_F(UpdateDownloaderTest, AStoppedDownloadEndsAndLeavesNoFile) {
    server.script("GET", "/builds/4100.tar.gz", LoopbackAnswer::withStatus(200).heldUntilReleased());
    std::stop_source stop;
    auto downloading = std::async(
        std::launch::async, [&] { return downloader.download(candidateFor(archive), stop.get_token()); });
    // Waits until the request is being held, so the stop reaches a download in progress and not
    // one that has yet to start.
    ASSERT_TRUE(server.waitForHeld(1));
    // Shows that something is already on disk before the stop, which gives the empty folder below
    // its meaning.
    EXPECT_FALSE(cacheEntries().empty());
    stop.request_stop();
    EXPECT_THROW(downloading.get(), CancellationError);
    EXPECT_TRUE(cacheEntries().empty());
    // The reply is released only after the download has ended, so the end came from the stop and
    // not from the server's answer.
    server.releaseHeld();
}

TEST_F(UpdateDownloaderTest, TheDefaultFolderIsTheApplicationsCacheFolder) {
    // This local hides the fixture's folder and is an optional, so it is asserted before being
    // dereferenced.
    const auto folder = UpdateDownloader::defaultFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->filename(), "updates");
    EXPECT_EQ(folder->parent_path().filename(), "ai.brenvale.ruzovired");
}

}  // namespace
}  // namespace ruzovired
