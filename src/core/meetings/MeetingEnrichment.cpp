#include "meetings/MeetingEnrichment.h"

namespace ruzovired {
namespace {

void putIfPresent(strictjson::ObjectWriter& out, std::string_view key,
                  const std::optional<std::string>& value) {
    if (value) {
        out.string(key, *value);
    }
}

std::optional<MeetingEnrichment::SourceCalendar> leniently(const strictjson::ObjectReader& in) {
    try {
        auto calendar = in.optionalObject("sourceCalendar");
        if (!calendar) {
            return std::nullopt;
        }
        return MeetingEnrichment::SourceCalendar{calendar->string("id"), calendar->string("name"),
                                                 calendar->optionalString("color")};
    } catch (const strictjson::DecodingError&) {
        return std::nullopt;
    }
}

std::optional<MeetingEnrichment::Visibility> visibilityOf(const strictjson::ObjectReader& in) {
    try {
        return in.optionalEnumeration<MeetingEnrichment::Visibility>("visibility");
    } catch (const strictjson::DecodingError&) {
        return std::nullopt;
    }
}

}  // namespace

void MeetingEnrichment::encode(strictjson::ObjectWriter& out) const {
    putIfPresent(out, "title", title);
    putIfPresent(out, "companyName", companyName);
    putIfPresent(out, "companyLogoURL", companyLogoURL);
    out.boolean("isInternal", isInternal);
    putIfPresent(out, "dealName", dealName);
    putIfPresent(out, "dealStage", dealStage);
    if (sourceCalendar) {
        out.object("sourceCalendar", [&](strictjson::ObjectWriter& calendar) {
            calendar.string("id", sourceCalendar->id);
            calendar.string("name", sourceCalendar->name);
            putIfPresent(calendar, "color", sourceCalendar->color);
        });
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
    enrichment.sourceCalendar = leniently(in);
    enrichment.visibility = visibilityOf(in);
    enrichment.refreshedAt = in.date("refreshedAt");
    return enrichment;
}

}  // namespace ruzovired
