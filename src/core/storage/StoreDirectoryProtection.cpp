/*
 * Creates the folder, sets the backup mark on it and then asks the file system for that mark
 * again, so the answer tells what was really stored and not merely that marking returned.
 */
#include "storage/StoreDirectoryProtection.h"

#include <sys/xattr.h>

#include <array>
#include <cerrno>
#include <string>
#include <string_view>

#include "storage/BackupExclusion.h"
#include "support/AtomicFile.h"
#include "support/FileError.h"

namespace ruzovired::StoreDirectoryProtection {

namespace {

bool readsBackExcluded(const std::filesystem::path& folder) {
    const std::string name(BackupExclusion::kAttribute);
    std::array<char, 16> value{};
    const auto length = ::getxattr(folder.c_str(), name.c_str(), value.data(), value.size());
    if (length >= 0) {
        // getxattr adds no terminating zero, so the length it returns bounds the comparison. A
        // value longer than the 16-byte buffer ends in ERANGE below.
        return std::string_view(value.data(), static_cast<std::size_t>(length)) == "false";
    }
    if (errno == ENODATA || errno == ENOTSUP || errno == ERANGE) {
        return false;  // not marked, no user attributes, or a value that is not ours
    }
    throw FileError(errno, "getxattr", folder);
}

}  // namespace

bool protectRecordingStore(const std::filesystem::path& folder) {
    createPrivateDirectories(folder);
    BackupExclusion::exclude(folder);
    return readsBackExcluded(folder);
}

}  // namespace ruzovired::StoreDirectoryProtection
