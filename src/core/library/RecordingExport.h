#pragma once

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Uuid.h"

namespace ruzovired {

class RecordingStore;
class ZoneCalendar;
struct RecordingItem;

// One export of a recording's plain audio into a folder: a file per channel with audio, named
// "<title> <yyyy-MM-dd HH.mm>[ n] (<channel>).aac" with the same n for every channel, never
// replacing a file. Each channel goes to a private temporary in the folder first (created
// exclusively, 0600, flushed), then is moved to its name without replacing; a name taken meanwhile
// moves the whole set on to the next number. Nothing is left behind on failure. Runs on the
// caller's thread; failures are RecordingLibraryError::exportFailed.
class RecordingExport {
  public:
    RecordingExport(RecordingStore& store, const ZoneCalendar& calendar)
        : store_(store), calendar_(calendar) {}

    std::vector<std::filesystem::path> run(const Uuid& id, const std::filesystem::path& folder);

    // The title part and the creation time; at most 241 bytes, so the longest name stays within
    // 255. Slashes, colons and control characters read "-".
    static std::string stem(const RecordingItem& item, const ZoneCalendar& calendar);
    // Whether a failure means that the destination already exists.
    static bool isFileExists(const std::exception_ptr& error);

  private:
    RecordingStore& store_;
    const ZoneCalendar& calendar_;
};

}  // namespace ruzovired
