#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "storage/MoverFileSystem.h"
#include "storage/RecordingStore.h"
#include "storage/doubles/InMemoryRecordingKeyStore.h"

namespace ruzovired::testing {

// A fresh folder in the build tree (the working folder of the test run), removed on destruction.
class BuildTreeFolder {
  public:
    BuildTreeFolder() {
        std::string pattern = (std::filesystem::current_path() / "storage-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed in the build tree");
        }
        path_ = pattern;
    }
    ~BuildTreeFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    BuildTreeFolder(const BuildTreeFolder&) = delete;
    BuildTreeFolder& operator=(const BuildTreeFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A tmpfs of its own mounted on a fresh folder, unmounted on destruction. Mounting needs root; a
// test asks `mounted()` and skips when it is false, saying why in `why()`.
class TmpfsMount {
  public:
    explicit TmpfsMount(const std::filesystem::path& at, const std::string& options = "size=64m") : at_(at) {
        std::filesystem::create_directories(at_);
        if (geteuid() != 0) {
            why_ = "mounting a tmpfs needs root; run the test as root (as CI does)";
            return;
        }
        if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            why_ = "could not mount a tmpfs at " + at_.string() + " (no CAP_SYS_ADMIN?)";
            return;
        }
        mounted_ = true;
    }
    ~TmpfsMount() {
        if (mounted_) {
            ::umount2(at_.c_str(), MNT_DETACH);
        }
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::filesystem::path& path() const { return at_; }

  private:
    std::filesystem::path at_;
    bool mounted_ = false;
    std::string why_;
};

// Finished recordings written by the store into a folder; their folder names, in the order made.
inline std::vector<std::string> writeFinishedRecordings(const std::filesystem::path& root, int count,
                                                        std::size_t audioBytes = 2048) {
    RecordingStore store(root, std::make_shared<InMemoryRecordingKeyStore>());
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        const auto item = store.begin("meeting-" + std::to_string(i), "Meeting " + std::to_string(i));
        const std::vector<std::uint8_t> audio(audioBytes, std::uint8_t(i + 1));
        store.writeChannel(RecordingChannel::me, item.id, audio);
        store.finalize(item.id, 60);
        names.push_back(item.id.string());
    }
    return names;
}

// The SHA-256 of every file of every recording folder in a root, keyed by folder name.
inline std::map<std::string, RecordingsFolderMover::FileSystem::FileDigests> recordingDigests(
    const std::filesystem::path& root) {
    const auto files = RecordingsFolderMover::FileSystem::live();
    std::map<std::string, RecordingsFolderMover::FileSystem::FileDigests> digests;
    for (const auto& folder : files.itemDirectories(root)) {
        digests[folder.filename().string()] = files.fileDigests(folder);
    }
    return digests;
}

}  // namespace ruzovired::testing
