/*
 * Hands out one mutex per folder path from a process-wide table. The table holds weak pointers and
 * the guards own the mutexes, so a lock lives as long as someone holds or waits for it.
 */
#include "storage/RecordingFolderLocks.h"

#include <map>
#include <string>

namespace ruzovired {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<std::mutex>> locks;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

std::shared_ptr<std::mutex> lockFor(const std::filesystem::path& folder) {
    auto& shared = registry();
    std::lock_guard guard(shared.mutex);
    // Folders nobody holds any more leave the table as it is used.
    std::erase_if(shared.locks, [](const auto& entry) { return entry.second.expired(); });
    auto& slot = shared.locks[folder.string()];
    auto mutex = slot.lock();
    if (!mutex) {
        mutex = std::make_shared<std::mutex>();
        slot = mutex;
    }
    return mutex;
}

}  // namespace

// The lock is taken here, after `lockFor` has released the table's mutex, so waiting for one
// folder does not block the others. `mutex_` is declared before `lock_` and so destroyed after it:
// the mutex still exists when it is unlocked.
RecordingFolderLocks::Guard::Guard(std::shared_ptr<std::mutex> mutex)
    : mutex_(std::move(mutex)), lock_(*mutex_) {}

RecordingFolderLocks::Guard RecordingFolderLocks::acquire(const std::filesystem::path& canonicalFolder) {
    return Guard(lockFor(canonicalFolder));
}

}  // namespace ruzovired
