// The offline copy of the feed: real files in a temporary folder.
#include "meetings/feed/MeetingCache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "common/TempDir.h"
#include "common/TextFiles.h"
#include "meetings/MeetingTimestamp.h"
#include "meetings/feed/MeetingsResponse.h"
#include "support/FileError.h"

namespace ruzovired {
namespace {

using namespace std::chrono;
using testing::modeOf;
using testing::readText;
using testing::writeText;

class MeetingCacheTest : public ::testing::Test {
  protected:
    // The fixture does not create the state folder, so each test decides whether it is missing,
    // present or blocked by a file.
    std::filesystem::path file() const { return temp / "state" / "meetings-cache.json"; }

    testing::TempDir temp;
    // Must stay below temp, because file() reads temp while this member is being built.
    MeetingCache cache{file()};
};

TEST(MeetingCacheBody, KeepsOnlyTheStoredFieldsOfEachRow) {
    struct Case {
        const char* name;
        std::vector<RuzoviredMeeting> meetings;
        std::string expected;
    };
    // Fills stored and unstored fields alike. The expected text has no join link, join provider,
    // attendees, attendee hash, item count, open path or last-time fields, so adding one of these
    // to the stored file would fail the test.
    RuzoviredMeeting full{.externalId = "m",
                          .title = "Sync",
                          .startsAt = *MeetingTimestamp::parse("2026-01-05T10:00:00.123+02:00"),
                          .endsAt = *MeetingTimestamp::parse("2026-01-05T09:00:00Z"),
                          .conferencingUrl = "https://meet.example/abc",
                          .attendeeSetHash = "h",
                          .attendees = std::vector<RuzoviredMeeting::Attendee>{{"a@x.io", "Ada"}},
                          .openItemCount = 4,
                          .joinProvider = "zoom",
                          .openPath = "/m/1",
                          .companyName = "Acme",
                          .companyLogoUrl = "logo",
                          .isInternal = true,
                          .dealName = "Big",
                          .dealStage = "won",
                          .sourceCalendar = RuzoviredMeeting::SourceCalendar{"c", "Work", "#fff"},
                          .visibility = MeetingVisibility::org,
                          .lastTimeBrief = "brief",
                          .lastTimeFirstMeeting = true};
    // The text is compared as it stands, so key order is part of the expectation. Absent values
    // are left out, not written as null, and so is isInternal when it is false. The start
    // 10:00:00.123 at +02:00 becomes 08:00:00.123Z, and a time without a fraction still gets .000.
    const Case cases[] = {
        {"a meeting of only an id",
         {RuzoviredMeeting{.externalId = "x"}},
         R"({"meetings":[{"externalId":"x"}]})"},
        {"an empty list", {}, R"({"meetings":[]})"},
        {"a calendar without colour",
         {RuzoviredMeeting{.externalId = "x",
                           .sourceCalendar = RuzoviredMeeting::SourceCalendar{"c", "Work"}}},
         R"({"meetings":[{"externalId":"x","source_calendar":{"id":"c","name":"Work"}}]})"},
        {"every stored field, times in UTC with milliseconds",
         {full},
         R"({"meetings":[{"externalId":"m","title":"Sync","startsAt":"2026-01-05T08:00:00.123Z",)"
         R"("endsAt":"2026-01-05T09:00:00.000Z","companyName":"Acme","companyLogoUrl":"logo",)"
         R"("isInternal":true,"dealName":"Big","dealStage":"won",)"
         R"("source_calendar":{"id":"c","name":"Work","color":"#fff"},"visibility":"org"}]})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MeetingCache::minimizedBody(c.meetings), c.expected) << c.name;
    }
}

TEST(MeetingCacheBody, ReadsBackAsTheFeedWithTheSameIdsAndTimesToTheMillisecond) {
    const auto start = *MeetingTimestamp::parse("2026-01-05T10:00:00.123456+02:00");
    // The ids are deliberately out of alphabetical order, so sorting the rows would show. The item
    // count and the whisper are not stored and must come back as the defaults, 0 and empty.
    const std::vector<RuzoviredMeeting> meetings{
        {.externalId = "b", .startsAt = start, .openItemCount = 3, .isInternal = false},
        {.externalId = "a", .whispers = {Whisper{}}},
        {.externalId = "c", .visibility = MeetingVisibility::owner},
    };
    const auto response =
        MeetingsResponse::decode(nlohmann::json::parse(MeetingCache::minimizedBody(meetings)));

    // The stored body has only the meetings key, so the feed decoder must go on accepting a body
    // without a server clock.
    EXPECT_EQ(response.serverNow, std::nullopt);
    const std::vector<RuzoviredMeeting> expected{
        {.externalId = "b", .startsAt = start},
        {.externalId = "a"},
        {.externalId = "c", .visibility = MeetingVisibility::owner},
    };
    EXPECT_EQ(response.meetings, expected);
    // Three fraction digits are stored, so .123456 comes back as .123.
    EXPECT_EQ(response.meetings[0].startsAt, floor<milliseconds>(*meetings[0].startsAt));
}

TEST_F(MeetingCacheTest, WriteCreatesAMissingPrivateFolderAndAPrivateFile) {
    // With a zero mask nothing is stripped from the modes that write asks for, so 0700 and 0600
    // must come from write itself and not from the user's umask. The mask belongs to the whole
    // process, so it is put back before the checks.
    const mode_t previousMask = ::umask(0);
    cache.write(R"({"meetings":[]})");
    ::umask(previousMask);

    EXPECT_EQ(modeOf(file().parent_path()), 0700U);
    EXPECT_EQ(modeOf(file()), 0600U);
    EXPECT_EQ(readText(file()), R"({"meetings":[]})");
    EXPECT_EQ(cache.read(), R"({"meetings":[]})");
}

TEST_F(MeetingCacheTest, WriteOverAWiderFileLeavesItPrivateWholeAndOutOfBackups) {
    std::filesystem::create_directories(file().parent_path());
    // Longer than the new body, so a write that did not truncate or replace the file would leave a
    // tail behind the "{}".
    writeText(file(), R"({"meetings":[{"externalId":"a long previous body"}]})");
    ::chmod(file().c_str(), 0644);

    cache.write("{}");

    EXPECT_EQ(modeOf(file()), 0600U);
    EXPECT_EQ(readText(file()), "{}");
    char value[16] = {};
    // This attribute with the value "false" asks backup programs to leave the file out. getxattr
    // returns the length and adds no terminator, so the string below is built from that length.
    const auto size = ::getxattr(file().c_str(), "user.xdg.robots.backup", value, sizeof value);
    // Some file systems have no user attributes. Only this last check is skipped there; mode and
    // content have already been checked. Another error, such as a missing attribute, gives an
    // empty string below and fails.
    if (size < 0 && errno == ENOTSUP) {
        GTEST_SKIP() << "no user attributes on this file system";
    }
    EXPECT_EQ(std::string(value, size > 0 ? static_cast<std::size_t>(size) : 0U), "false");
}

TEST_F(MeetingCacheTest, AFailedWriteIsAFileError) {
    // A plain file under the folder's name makes creating the folder impossible, even for root,
    // whom permission bits would not stop.
    writeText(temp / "state", "a file where the folder belongs");
    EXPECT_THROW(cache.write("{}"), FileError);
}

TEST_F(MeetingCacheTest, AMissingFileReadsAsNothingAndDeletesSilently) {
    EXPECT_EQ(cache.read(), std::nullopt);
    // Deleting is allowed when neither the file nor its folder exists, so callers need not check
    // first.
    EXPECT_NO_THROW(cache.deleteFile());

    cache.write("{}");
    cache.deleteFile();
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_EQ(cache.read(), std::nullopt);
}

TEST(MeetingCacheLocation, TheDefaultIsInTheApplicationsDataFolder) {
    const auto location = MeetingCache::defaultFileURL();
    EXPECT_EQ(location.filename(), "meetings-cache.json");
    // Only the last two parts of the path are checked, because what comes before them depends on
    // the user's environment.
    EXPECT_EQ(location.parent_path().filename(), "ai.brenvale.ruzovired");
}

}  // namespace
}  // namespace ruzovired
