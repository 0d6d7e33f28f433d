#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "meetings/RuzoviredMeeting.h"

namespace ruzovired {

// The offline copy of the last good meetings feed: one JSON file holding what identifies, places
// and labels each meeting, in the feed's own keys so that it reads back as a MeetingsResponse. A
// value holding only the file's location; it keeps nothing in memory and has no lock (its one
// writer is the poller). The file holds titles, companies and deals: it is private to the user
// (0600 in a 0700 folder) and kept out of backups.
class MeetingCache {
  public:
    explicit MeetingCache(std::filesystem::path fileURL) : fileURL_(std::move(fileURL)) {}

    const std::filesystem::path& fileURL() const { return fileURL_; }

    // "meetings-cache.json" in the application's data folder; FileError when there is no data
    // folder. Creates nothing.
    static std::filesystem::path defaultFileURL();

    // {"meetings":[{"externalId", "title"?, "startsAt"?, "endsAt"?, "companyName"?,
    // "companyLogoUrl"?, "isInternal"? (only true), "dealName"?, "dealStage"?,
    // "source_calendar"? {"id", "name", "color"?}, "visibility"?}]}, times in UTC with milliseconds.
    static std::string minimizedBody(const std::vector<RuzoviredMeeting>& meetings);

    // Replaces the file with the bytes, creating its missing folders; FileError on any failure.
    void write(std::string_view bytes) const;
    // The file's bytes; nothing when it cannot be read for any reason.
    std::optional<std::string> read() const;
    // Removes the file; every failure, a missing file included, is passed over.
    void deleteFile() const;

  private:
    std::filesystem::path fileURL_;
};

}  // namespace ruzovired
