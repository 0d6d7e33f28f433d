#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "support/RawValue.h"
#include "support/StrictJson.h"

namespace ruzovired {

// A snapshot of a meeting's details kept on a recording: title, company, deal, calendar and who may
// see it.
struct MeetingEnrichment {
    struct SourceCalendar {
        std::string id;
        std::string name;
        std::optional<std::string> color;

        bool operator==(const SourceCalendar&) const = default;
    };

    enum class Visibility { org, owner };

    std::optional<std::string> title{};
    std::optional<std::string> companyName{};
    std::optional<std::string> companyLogoURL{};
    bool isInternal = false;
    std::optional<std::string> dealName{};
    std::optional<std::string> dealStage{};
    std::optional<SourceCalendar> sourceCalendar{};
    std::optional<Visibility> visibility{};
    std::chrono::system_clock::time_point refreshedAt{};

    // JSON {"title"?, "companyName"?, "companyLogoURL"?, "isInternal", "dealName"?, "dealStage"?,
    // "sourceCalendar"? {"id", "name", "color"?}, "visibility"?, "refreshedAt"}; absent values are
    // left out. Reading forgives two values: a "sourceCalendar" that does not read and a
    // "visibility" outside its list are both taken as absent.
    void encode(strictjson::ObjectWriter& out) const;
    static MeetingEnrichment decode(const strictjson::ObjectReader& in);

    bool operator==(const MeetingEnrichment&) const = default;
};

template <>
struct RawValues<MeetingEnrichment::Visibility> {
    static constexpr auto entries =
        std::to_array<std::pair<MeetingEnrichment::Visibility, std::string_view>>({
            {MeetingEnrichment::Visibility::org, "org"},
            {MeetingEnrichment::Visibility::owner, "owner"},
        });
};

}  // namespace ruzovired
