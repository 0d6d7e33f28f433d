#include "library/MeetingsList.h"

#include <unicode/unistr.h>

#include <cstdint>

#include "library/LibraryRow.h"
#include "support/Text.h"

#include "notifications/rows/ZoneCalendar.h"
#include "support/DateFormat.h"

namespace ruzovired {

std::string MeetingsList::timeRange(Instant start, const std::optional<Instant>& end,
                                    const ZoneCalendar& calendar) {
    static const DateFormat withMarker("h:mm a");
    static const DateFormat withoutMarker("h:mm");
    static const DateFormat marker("a");
    const auto from = calendar.wall(start);
    if (!end) {
        return withMarker.format(from);
    }
    const auto to = calendar.wall(*end);
    const auto& startForm = marker.format(from) == marker.format(to) ? withoutMarker : withMarker;
    return startForm.format(from) + " \u2013 " + withMarker.format(to);
}

MeetingsList::Mark MeetingsList::mark(const LibraryRow& row) {
    if (row.isInternal) {
        return Orvik{};
    }
    if (!row.companyName || row.companyName->empty()) {
        return Call{};
    }
    Initials initials{.letter = uppercased(firstGraphemes(*row.companyName, 1)),
                      .rampIndex = identityRampIndex(*row.companyName)};
    if (row.companyLogoURL) {
        return Logo{.url = *row.companyLogoURL, .fallback = std::move(initials)};
    }
    return initials;
}

int MeetingsList::identityRampIndex(std::string_view seed) {
    const auto text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(seed.data(), static_cast<std::int32_t>(seed.size())));
    std::uint32_t hash = 0;
    for (std::int32_t index = 0; index < text.length(); ++index) {
        hash = hash * 31U + static_cast<std::uint32_t>(text.charAt(index));
    }
    return static_cast<int>(hash % 6U);
}

}  // namespace ruzovired
