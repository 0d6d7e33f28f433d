// An update archive as the updater fetches, verifies and unpacks it: the bytes served over the
// loopback, signed by the feed's key, downloaded and then unpacked into an empty staging folder.
// Whatever the archive holds, nothing is written beside the staging folder, no link inside it leads
// out, no set-id or sticky bit survives, and a refusal is the installer's own error. A signature
// read from the same bytes never verifies them.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "UpdateTestKey.h"
#include "servers/LoopbackServer.h"
#include "updates/UpdateArchiveExtraction.h"
#include "updates/UpdateDownloader.h"
#include "updates/UpdateFeed.h"
#include "updates/UpdateInstallError.h"
#include "updates/UpdateVerificationError.h"

namespace {

using namespace ruzovired;
namespace fs = std::filesystem;

// A folder of this process's own, emptied before every input and removed at exit.
fs::path workFolder() {
    return fs::temp_directory_path() / ("orvik-fuzz-update-" + std::to_string(::getpid()));
}

// The server keeps every request it answered: a fresh one now and then keeps a long run's memory flat.
testing::LoopbackServer& server() {
    static std::unique_ptr<testing::LoopbackServer> current;
    static int answered = 0;
    if (!current || ++answered % 4096 == 0) {
        current.reset();
        current = std::make_unique<testing::LoopbackServer>();
    }
    return *current;
}

const testing::UpdateTestKey& feedKey() {
    static const testing::UpdateTestKey key;
    return key;
}

UpdateArchiveFile downloaded(const std::string& bytes) {
    auto& loopback = server();
    loopback.respond("GET", "/builds/4100.tar.gz", [bytes](const auto&) {
        testing::LoopbackAnswer answer;
        answer.body = bytes;
        return answer;
    });
    const UpdateCandidate candidate{
        "4100", "0.5.0",
        UpdateArchive{UpdateFeed::runningMachine(), *Url::parse(loopback.baseURL() + "/builds/4100.tar.gz"),
                      bytes.size(), *UpdatePublicKey::decodeSignature(feedKey().signBase64(bytes))}};
    return UpdateDownloader(workFolder() / "cache", feedKey().publicKey()).download(candidate);
}

bool inside(const fs::path& place, const fs::path& folder) {
    const auto relative = place.lexically_normal().lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// An archive may leave folders that even their owner cannot list or empty: opened up again so that
// they can be walked and removed. Links are not followed.
void openUp(const fs::path& place) {
    if (!fs::is_directory(fs::symlink_status(place))) {
        return;
    }
    fs::permissions(place, fs::perms::owner_all, fs::perm_options::add);
    for (const auto& entry : fs::directory_iterator(place)) {
        openUp(entry.path());
    }
}

// Walks the staging folder without following links.
void checkStaged(const fs::path& staging) {
    for (auto it = fs::recursive_directory_iterator(staging); it != fs::recursive_directory_iterator();
         ++it) {
        const auto status = it->symlink_status();
        if (fs::is_symlink(status) &&
            !inside(it->path().parent_path() / fs::read_symlink(it->path()), staging)) {
            std::abort();
        }
        const auto special = fs::perms::set_uid | fs::perms::set_gid | fs::perms::sticky_bit;
        if (!fs::is_symlink(status) && (status.permissions() & special) != fs::perms::none) {
            std::abort();
        }
    }
}

void unpack(const std::string& bytes) {
    const auto staging = workFolder() / "staging";
    const auto beside = workFolder() / "beside";
    fs::create_directories(staging);
    fs::create_directories(beside);
    try {
        extractUpdateArchive(downloaded(bytes), staging);
    } catch (const UpdateInstallError&) {
    }
    if (!fs::is_empty(beside)) {
        std::abort();
    }
    openUp(staging);
    checkStaged(staging);
}

void verifyAgainstItself(const std::string& bytes) {
    const auto signature = UpdatePublicKey::decodeSignature(bytes);
    if (!signature) {
        return;
    }
    try {
        feedKey().publicKey().verify({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                                     *signature, UpdateVerificationError::Subject::archive);
        std::abort();
    } catch (const UpdateVerificationError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool removedAtExit = std::atexit([] { fs::remove_all(workFolder()); }) == 0;
    (void)removedAtExit;
    fs::remove_all(workFolder());
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    unpack(bytes);
    verifyAgainstItself(bytes);
    return 0;
}
