#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "meetings/RuzoviredMeeting.h"
#include "meetings/feed/MeetingVisibility.h"
#include "support/StrictJson.h"
#include "support/Uuid.h"

namespace ruzovired {

struct RecordingItem;

// A snapshot of a meeting's details kept on a recording: title, company, deal, calendar and who may
// see it, with the time it was taken. A plain value; `updates` is pure and may run on any thread.
struct MeetingEnrichment {
    using SourceCalendar = RuzoviredMeeting::SourceCalendar;
    using Visibility = MeetingVisibility;

    // A recording's id and the details it should now carry.
    using Update = std::pair<Uuid, MeetingEnrichment>;

    std::optional<std::string> title{};
    std::optional<std::string> companyName{};
    std::optional<std::string> companyLogoURL{};
    bool isInternal = false;
    std::optional<std::string> dealName{};
    std::optional<std::string> dealStage{};
    std::optional<SourceCalendar> sourceCalendar{};
    std::optional<Visibility> visibility{};
    std::chrono::system_clock::time_point refreshedAt{};

    // The meeting's details as they are, nothing trimmed, taken at `now`.
    static MeetingEnrichment from(const RuzoviredMeeting& meeting, std::chrono::system_clock::time_point now);

    // Equal in everything but the time it was taken; false against nothing.
    bool sameContent(const std::optional<MeetingEnrichment>& other) const;

    // The recordings whose meeting is in the feed and whose stored details differ from the feed's,
    // in the order of `items`, each with fresh details taken at `now`. The first row of an id wins;
    // an empty id never matches.
    static std::vector<Update> updates(const std::vector<RecordingItem>& items,
                                       const std::vector<RuzoviredMeeting>& meetings,
                                       std::chrono::system_clock::time_point now);

    // JSON {"title"?, "companyName"?, "companyLogoURL"?, "isInternal", "dealName"?, "dealStage"?,
    // "sourceCalendar"? {"id", "name", "color"?}, "visibility"?, "refreshedAt"}; absent values are
    // left out. Reading forgives three values: a "sourceCalendar" that does not read, a "color" of
    // another kind inside it and a "visibility" outside its list are taken as absent.
    void encode(strictjson::ObjectWriter& out) const;
    static MeetingEnrichment decode(const strictjson::ObjectReader& in);

    bool operator==(const MeetingEnrichment&) const = default;
};

}  // namespace ruzovired
