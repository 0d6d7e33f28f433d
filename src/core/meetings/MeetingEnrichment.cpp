/*
 * Turns feed meetings into the snapshots kept on recordings, decides which recordings need a new
 * one, and moves snapshots to and from JSON. An update run indexes the feed by meeting id, builds
 * a fresh snapshot for each matched recording and keeps those whose content differs from the
 * stored one. No state outlives a call. The two JSON methods share their key names as literals, so
 * a key changed in one must change in the other.
 */
#include "meetings/MeetingEnrichment.h"

#include <unordered_map>

#include "storage/RecordingItem.h"
#include "support/LenientJson.h"

namespace ruzovired {
namespace {

void putIfPresent(strictjson::ObjectWriter& out, std::string_view key,
                  const std::optional<std::string>& value) {
    if (value) {
        out.string(key, *value);
    }
}

// The first meeting of each non-empty id.
std::unordered_map<std::string, const RuzoviredMeeting*> meetingsById(
    const std::vector<RuzoviredMeeting>& meetings) {
    // The values point into the caller's vector, so the index is usable just as long as that
    // vector lives and is not resized.
    std::unordered_map<std::string, const RuzoviredMeeting*> byId;
    for (const auto& meeting : meetings) {
        if (!meeting.externalId.empty()) {
            // An id already present is left alone: with rows A, B, A the entry for A keeps
            // pointing at the first row.
            byId.try_emplace(meeting.externalId, &meeting);
        }
    }
    return byId;
}

}  // namespace

MeetingEnrichment MeetingEnrichment::from(const RuzoviredMeeting& meeting,
                                          std::chrono::system_clock::time_point now) {
    return MeetingEnrichment{meeting.title,          meeting.companyName, meeting.companyLogoUrl,
                             meeting.isInternal,     meeting.dealName,    meeting.dealStage,
                             meeting.sourceCalendar, meeting.visibility,  now};
}

bool MeetingEnrichment::sameContent(const std::optional<MeetingEnrichment>& other) const {
    if (!other) {
        return false;
    }
    // The copy takes this snapshot's time, so the defaulted comparison covers the remaining
    // fields, including one added later.
    auto aligned = *other;
    aligned.refreshedAt = refreshedAt;
    return aligned == *this;
}

std::vector<MeetingEnrichment::Update> MeetingEnrichment::updates(
    const std::vector<RecordingItem>& items, const std::vector<RuzoviredMeeting>& meetings,
    std::chrono::system_clock::time_point now) {
    const auto byId = meetingsById(meetings);
    std::vector<Update> result;
    for (const auto& item : items) {
        // A recording with an empty meeting id finds nothing, because the index holds no empty
        // key.
        const auto found = byId.find(item.meetingExternalId);
        if (found == byId.end()) {
            continue;
        }
        auto fresh = from(*found->second, now);
        // Comparing without the time keeps an unchanged meeting from producing an update at each
        // run merely because `now` moved on. A recording with no stored details does get one.
        if (!fresh.sameContent(item.enrichment)) {
            result.emplace_back(item.id, std::move(fresh));
        }
    }
    return result;
}

void MeetingEnrichment::encode(strictjson::ObjectWriter& out) const {
    putIfPresent(out, "title", title);
    putIfPresent(out, "companyName", companyName);
    putIfPresent(out, "companyLogoURL", companyLogoURL);
    out.boolean("isInternal", isInternal);
    putIfPresent(out, "dealName", dealName);
    putIfPresent(out, "dealStage", dealStage);
    if (sourceCalendar) {
        out.object("sourceCalendar",
                   [&](strictjson::ObjectWriter& calendar) { sourceCalendar->encode(calendar); });
    }
    if (visibility) {
        out.enumeration("visibility", *visibility);
    }
    out.date("refreshedAt", refreshedAt);
}

MeetingEnrichment MeetingEnrichment::decode(const strictjson::ObjectReader& in) {
    MeetingEnrichment enrichment;
    enrichment.title = in.optionalString("title");
    enrichment.companyName = in.optionalString("companyName");
    enrichment.companyLogoURL = in.optionalString("companyLogoURL");
    enrichment.isInternal = in.boolean("isInternal");
    enrichment.dealName = in.optionalString("dealName");
    enrichment.dealStage = in.optionalString("dealStage");
    enrichment.sourceCalendar = SourceCalendar::decodeLeniently(in.find("sourceCalendar"));
    enrichment.visibility = visibilityLeniently(in);
    enrichment.refreshedAt = in.date("refreshedAt");
    return enrichment;
}

}  // namespace ruzovired
