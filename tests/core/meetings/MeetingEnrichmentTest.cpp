// What the feed copies onto stored recordings: the update rule, and the "enrichment" of a real
// store's "meta.json".
#include "meetings/MeetingEnrichment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <nlohmann/json.hpp>

#include "common/TextFiles.h"
#include "core/storage/StoreTestKit.h"
#include "storage/RecordingItem.h"

namespace ruzovired {
namespace {

using namespace std::chrono;
using Instant = system_clock::time_point;

// This is 2026-01-05T08:00:00Z, the time written out in the JSON texts further down.
const Instant kEnrichedAt = Instant(seconds(1'767'600'000));
// An hour apart from the stored time, so a result shows whether its refresh time was taken anew or
// carried over.
const Instant kLater = kEnrichedAt + hours(1);

// Starts with the optional details filled in, so a test can change or clear a single one of them
// and leave the rest equal.
RuzoviredMeeting feedMeeting(std::string id) {
    return RuzoviredMeeting{.externalId = std::move(id),
                            .title = "Weekly",
                            .companyName = "Acme",
                            .isInternal = false,
                            .sourceCalendar = RuzoviredMeeting::SourceCalendar{"c", "Work", "#fff"},
                            .visibility = MeetingVisibility::org};
}

// Each call makes a new id, so two recordings of the same meeting can be told apart in the
// updates.
RecordingItem recordingOf(std::string meetingId, std::optional<MeetingEnrichment> stored = std::nullopt) {
    return RecordingItem{
        .id = Uuid::random(), .meetingExternalId = std::move(meetingId), .enrichment = stored};
}

// Each case compares a stored copy of the unchanged meeting with a feed row altered in one way.
// The refresh time always differs, and that alone must not give an update, or every refresh would
// rewrite every recording.
TEST(MeetingEnrichmentUpdates, OnlyAChangeOfContentGivesAnUpdate) {
    struct Case {
        const char* name;
        std::function<void(RuzoviredMeeting&)> change;
        bool updates;
    };
    const Case cases[] = {
        {"nothing but the refresh time differs", [](RuzoviredMeeting&) {}, false},
        {"the title changed", [](RuzoviredMeeting& m) { m.title = "Monthly"; }, true},
        {"the calendar's colour changed", [](RuzoviredMeeting& m) { m.sourceCalendar->color = "#000"; },
         true},
        {"the visibility went from org to none", [](RuzoviredMeeting& m) { m.visibility.reset(); }, true},
        {"a field that is not copied changed", [](RuzoviredMeeting& m) { m.openItemCount = 9; }, false},
    };
    for (const auto& c : cases) {
        const auto stored = MeetingEnrichment::from(feedMeeting("m"), kEnrichedAt);
        auto meeting = feedMeeting("m");
        // Applied after the stored copy was made, so the change exists on the feed's side only.
        c.change(meeting);
        const auto item = recordingOf("m", stored);

        const auto updates = MeetingEnrichment::updates({item}, {meeting}, kLater);

        if (c.updates) {
            // An update carries the complete new details with the new time, not just the field
            // that changed.
            EXPECT_EQ(
                updates,
                (std::vector<MeetingEnrichment::Update>{{item.id, MeetingEnrichment::from(meeting, kLater)}}))
                << c.name;
        } else {
            EXPECT_TRUE(updates.empty()) << c.name;
        }
    }
}

// With nothing stored there is nothing to compare, so a matching feed row is enough for an update.
TEST(MeetingEnrichmentUpdates, ARecordingWithoutDetailsGetsTheFeedsTakenNow) {
    const auto item = recordingOf("m");
    const auto updates = MeetingEnrichment::updates({item}, {feedMeeting("m")}, kLater);
    ASSERT_EQ(updates.size(), 1U);
    EXPECT_EQ(updates[0].first, item.id);
    EXPECT_EQ(updates[0].second.refreshedAt, kLater);
    EXPECT_EQ(updates[0].second.title, "Weekly");
    EXPECT_EQ(updates[0].second.companyName, "Acme");
}

// Two feed rows share the id "m", and the first one, titled "Weekly", must win. Both recordings of
// that meeting get it, in the order in which the recordings were passed.
TEST(MeetingEnrichmentUpdates, MatchesByNonEmptyIdWithTheFirstRowWinningInTheOrderOfTheRecordings) {
    auto second = feedMeeting("m");
    second.title = "Second row";
    // A feed row and a recording both have an empty id here. Equal though they are, they must not
    // be matched, or unrelated recordings would pick up each other's details.
    auto unnamed = feedMeeting("");
    const auto first = recordingOf("m");
    const auto again = recordingOf("m");
    // A recording whose meeting is no longer in the feed gets no update, so its old details stay
    // as they are.
    const auto elsewhere = recordingOf("not-in-feed", MeetingEnrichment{.title = "Old"});
    const auto noId = recordingOf("");

    const auto updates = MeetingEnrichment::updates({elsewhere, first, noId, again},
                                                    {feedMeeting("m"), second, unnamed}, kLater);

    const auto expected = MeetingEnrichment::from(feedMeeting("m"), kLater);
    EXPECT_EQ(updates, (std::vector<MeetingEnrichment::Update>{{first.id, expected}, {again.id, expected}}));
}

// Absent optionals are left out and not written as null, while the flag is written even when
// false. The ordered JSON type keeps the order of writing, which is what makes comparing the text
// possible.
TEST(MeetingEnrichmentJson, AnEnrichmentWithoutOptionalsWritesOnlyItsFlagAndTime) {
    nlohmann::ordered_json json;
    strictjson::ObjectWriter out(json);
    MeetingEnrichment{.refreshedAt = kEnrichedAt}.encode(out);
    EXPECT_EQ(strictjson::serialize(json), R"({"isInternal":false,"refreshedAt":"2026-01-05T08:00:00Z"})");
}

class StoredEnrichmentTest : public ::testing::Test, protected testing::StoreFixture {
  protected:
    // A finished recording whose "meta.json" holds this "enrichment".
    Uuid recordingWithEnrichment(const std::string& enrichment) {
        const auto id = store->begin("m", std::nullopt).id;
        store->appendChannel(RecordingChannel::me, id, testing::bytesOf("aac"));
        store->finalize(id, 60);
        // The new variable hides the inherited function of the same name already within its own
        // initialiser, hence the call through this.
        auto meta = nlohmann::ordered_json::parse(this->meta(id));
        // Edited in the file and not through the store, because some of these values, such as a
        // number for a title, cannot be expressed in the typed structure.
        meta["enrichment"] = nlohmann::ordered_json::parse(enrichment);
        testing::writeText(file(id, "meta.json"), meta.dump());
        return id;
    }
};

TEST_F(StoredEnrichmentTest, ALenientCalendarOrVisibilityReadsAndAMalformedTextMakesTheRecordingCorrupt) {
    // A number where the title's text belongs is not skipped: it makes the whole recording count
    // as corrupt.
    const auto badTitle =
        recordingWithEnrichment(R"({"title":5,"isInternal":false,"refreshedAt":"2026-01-05T08:00:00Z"})");
    // An unknown visibility reads as none, and the flag and time beside it survive.
    const auto teamVisibility = recordingWithEnrichment(
        R"({"isInternal":true,"visibility":"team","refreshedAt":"2026-01-05T08:00:00Z"})");
    // A colour of the wrong type costs only the colour. The calendar keeps its id and name.
    const auto numericColour = recordingWithEnrichment(
        R"({"isInternal":false,"sourceCalendar":{"id":"c","name":"Work","color":5},"refreshedAt":"2026-01-05T08:00:00Z"})");

    const auto listed = store->list();

    // Comparing the whole list also shows that the two lenient cases are not in it.
    EXPECT_EQ(listed.corruptItemIds, std::vector<Uuid>{badTitle});
    EXPECT_EQ(store->item(teamVisibility).enrichment,
              (MeetingEnrichment{.isInternal = true, .refreshedAt = kEnrichedAt}));
    EXPECT_EQ(store->item(numericColour).enrichment,
              (MeetingEnrichment{.sourceCalendar = RuzoviredMeeting::SourceCalendar{"c", "Work"},
                                 .refreshedAt = kEnrichedAt}));
}

}  // namespace
}  // namespace ruzovired
