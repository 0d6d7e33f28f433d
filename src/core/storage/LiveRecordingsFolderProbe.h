#pragma once

#include <filesystem>

#include "storage/RecordingsFolderProbe.h"

namespace ruzovired {

// The probe on this machine: a directory by stat, writable by access(W_OK), read-only by statvfs's
// ST_RDONLY (false when that cannot be read), local by the file-system type of the mount holding the
// folder in `mountInfo` (true when that cannot be told). Bookmarks resolve to nothing: the path is
// the choice.
RecordingsFolderProbe liveRecordingsFolderProbe(std::filesystem::path mountInfo = "/proc/self/mountinfo");

}  // namespace ruzovired
