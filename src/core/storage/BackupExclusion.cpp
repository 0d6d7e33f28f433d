/*
 * Marks a folder with an extended attribute, tolerating only a file system that does not support
 * one.
 */
#include "storage/BackupExclusion.h"

#include <sys/xattr.h>

#include <cerrno>
#include <string>

#include "support/FileError.h"
#include "support/SystemLog.h"

namespace ruzovired::BackupExclusion {

void exclude(const std::filesystem::path& folder) {
    static constexpr std::string_view kValue = "false";
    const std::string name(kAttribute);
    // Flags of 0 create the attribute or replace an existing one, so repeating the call succeeds.
    // The value is stored as five bytes, without a terminating null.
    if (::setxattr(folder.c_str(), name.c_str(), kValue.data(), kValue.size(), 0) == 0) {
        return;
    }
    if (errno == ENOTSUP) {
        SystemLog("recording-store")
            .notice("store: the recordings folder's file system keeps no backup mark");
        return;
    }
    throw FileError(errno, "setxattr", folder);
}

}  // namespace ruzovired::BackupExclusion
