#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

namespace ruzovired {

// One lock per recording folder, shared by every store object of the process: the library's and the
// settings window's stores each have their own lock, and without this their read-modify-writes of
// one "meta.json" would overwrite each other. Folders are named by their canonical path. A store
// takes it after its own lock, and one folder at a time.
class RecordingFolderLocks {
  public:
    class Guard {
      public:
        explicit Guard(std::shared_ptr<std::mutex> mutex);

      private:
        std::shared_ptr<std::mutex> mutex_;
        std::unique_lock<std::mutex> lock_;
    };

    // Waits until the folder's lock is held.
    static Guard acquire(const std::filesystem::path& canonicalFolder);
};

}  // namespace ruzovired
