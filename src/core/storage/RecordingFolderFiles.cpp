/*
 * Small checks on a recording: a dangling link still counts as an existing entry, and an empty
 * fingerprint counts as none.
 */
#include "storage/RecordingFolderFiles.h"

#include <sys/stat.h>

namespace ruzovired {

bool entryExists(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

bool hasFingerprint(const RecordingItem& item) {
    return item.keyFingerprint && !item.keyFingerprint->empty();
}

}  // namespace ruzovired
