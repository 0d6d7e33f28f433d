/*
 * Builds the cached JSON from meetings and moves its bytes to and from disk, as two separate
 * steps: `minimizedBody` touches no file, and `write` and `read` do not look inside the bytes. A
 * caller therefore decodes what `read` returns, and has to cope with content that does not parse.
 */
#include "meetings/feed/MeetingCache.h"

#include <unistd.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "meetings/MeetingTimestamp.h"
#include "storage/BackupExclusion.h"
#include "support/AtomicFile.h"
#include "support/FileError.h"
#include "support/StrictJson.h"
#include "support/XdgPaths.h"

namespace ruzovired {
namespace {

constexpr std::string_view kCacheFileName = "meetings-cache.json";

// An absent value leaves its key out instead of writing null.
void putCachedText(strictjson::ObjectWriter& out, std::string_view key,
                   const std::optional<std::string>& value) {
    if (value) {
        out.string(key, *value);
    }
}

void putCachedTime(strictjson::ObjectWriter& out, std::string_view key,
                   const std::optional<RuzoviredMeeting::Instant>& value) {
    if (value) {
        out.string(key, MeetingTimestamp::fractionalString(*value));
    }
}

// Only the fields named here reach the file, so a field added to the meeting type is lost offline
// until it gets a line here. The keys must stay those the feed decoder reads, snake-case
// "source_calendar" included.
void writeCachedRow(strictjson::ObjectWriter& out, const RuzoviredMeeting& meeting) {
    out.string("externalId", meeting.externalId);
    putCachedText(out, "title", meeting.title);
    putCachedTime(out, "startsAt", meeting.startsAt);
    putCachedTime(out, "endsAt", meeting.endsAt);
    putCachedText(out, "companyName", meeting.companyName);
    putCachedText(out, "companyLogoUrl", meeting.companyLogoUrl);
    if (meeting.isInternal) {
        out.boolean("isInternal", true);
    }
    putCachedText(out, "dealName", meeting.dealName);
    putCachedText(out, "dealStage", meeting.dealStage);
    if (meeting.sourceCalendar) {
        out.object("source_calendar",
                   [&](strictjson::ObjectWriter& calendar) { meeting.sourceCalendar->encode(calendar); });
    }
    if (meeting.visibility) {
        out.enumeration("visibility", *meeting.visibility);
    }
}

}  // namespace

std::filesystem::path MeetingCache::defaultFileURL() {
    const auto folder = xdg::appDataDir();
    if (!folder) {
        // A missing data folder comes back as an empty optional, so the error code is chosen here,
        // not taken from `errno`.
        throw FileError(ENOENT, "locate the data folder for", kCacheFileName);
    }
    return *folder / kCacheFileName;
}

std::string MeetingCache::minimizedBody(const std::vector<RuzoviredMeeting>& meetings) {
    // An explicit array matters for an empty list: a default JSON value is null, which
    // `MeetingsResponse::decode` would not accept as "meetings".
    auto rows = nlohmann::ordered_json::array();
    for (const auto& meeting : meetings) {
        nlohmann::ordered_json row;
        strictjson::ObjectWriter out(row);
        writeCachedRow(out, meeting);
        rows.push_back(std::move(row));
    }
    nlohmann::ordered_json body;
    strictjson::ObjectWriter(body).value("meetings", rows);
    return strictjson::serialize(body);
}

void MeetingCache::write(std::string_view bytes) const {
    // The folder must exist before the file can be written, and the file before it can be excluded
    // from backups.
    createPrivateDirectories(fileURL_.parent_path());
    writeFileAtomically(fileURL_, bytes, 0600);
    BackupExclusion::exclude(fileURL_);
}

std::optional<std::string> MeetingCache::read() const {
    try {
        return readFileIfExists(fileURL_);
    } catch (const FileError&) {
        return std::nullopt;
    }
}

void MeetingCache::deleteFile() const {
    ::unlink(fileURL_.c_str());
}

}  // namespace ruzovired
