/*
 * Arranges recording rows into day sections for display and derives each row's title, time,
 * status, detail parts, mark and menu. Sections are keyed by the wall date in the user's calendar;
 * each key is turned back into the instant its day starts, which the headings compare and the
 * section ids are made from. Every row then passes through one entry builder that gathers its
 * texts. A separate path decides whether the list as a whole is offline, waiting for its first
 * details or normal. All of it is computed from the arguments, with only the prepared date formats
 * kept between calls.
 */
#include "library/MeetingsList.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <map>
#include <stdexcept>

#include <date/date.h>

#include "notifications/rows/ZoneCalendar.h"
#include "support/ClockStyle.h"
#include "support/DateFormat.h"
#include "support/Text.h"
#include "support/Url.h"

namespace ruzovired {

namespace {

// Returns a reference to a format built once and kept for the life of the process. A pattern must
// therefore be listed here before it is used; an unlisted one throws instead of being built on the
// spot.
const DateFormat& meetingsListFormat(std::string_view pattern) {
    static const DateFormat weekday("EEEE");
    static const DateFormat dayMonth("d MMM");
    static const DateFormat dayMonthYear("d MMM yyyy");
    static const DateFormat weekdayDate("EEE d MMM");
    static const std::array<std::pair<std::string_view, const DateFormat*>, 4> formats{{
        {"EEEE", &weekday},
        {"d MMM", &dayMonth},
        {"d MMM yyyy", &dayMonthYear},
        {"EEE d MMM", &weekdayDate},
    }};
    for (const auto& [name, format] : formats) {
        if (name == pattern) {
            return *format;
        }
    }
    throw std::invalid_argument("meetings list date pattern not prepared");
}

std::string meetingsListFormatted(std::string_view pattern, MeetingsList::Instant instant,
                                  const ZoneCalendar& calendar) {
    return meetingsListFormat(pattern).format(calendar.wall(instant));
}

std::string meetingsListClock(MeetingsList::Instant instant, const ZoneCalendar& calendar) {
    return ClockStyle::time(calendar.wall(instant));
}

std::string meetingsListDayAndClock(MeetingsList::Instant instant, const ZoneCalendar& calendar) {
    return meetingsListFormatted("EEE d MMM", instant, calendar) + ", " +
           meetingsListClock(instant, calendar);
}

// The date is that of the wall reading, not of UTC, although it is held in a sys_days. Use it as a
// day key, and go through meetingsListDayStart to get a real instant.
std::chrono::sys_days meetingsListLocalDay(MeetingsList::Instant instant, const ZoneCalendar& calendar) {
    return std::chrono::floor<std::chrono::days>(calendar.wall(instant));
}

MeetingsList::Instant meetingsListDayStart(std::chrono::sys_days day, const ZoneCalendar& calendar) {
    return calendar.instant(std::chrono::sys_seconds(day));
}

// These characters are also Unicode white space, so the trimming below has to exclude them by
// name. It stops at the first one it meets.
bool meetingsListIsLineBreak(UChar32 c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// White space at both ends, line breaks kept.
std::string meetingsListTrimSpaces(std::string_view utf8) {
    const auto text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
    const auto isSpace = [](UChar32 c) { return u_isUWhiteSpace(c) && !meetingsListIsLineBreak(c); };
    std::int32_t start = 0;
    std::int32_t end = text.length();
    while (start < end && isSpace(text.char32At(start))) {
        // Steps by whole code points, so a character stored as two UTF-16 units is never split.
        // Text made only of spaces ends with start equal to end and gives an empty string.
        start = text.moveIndex32(start, 1);
    }
    while (end > start) {
        const auto before = text.moveIndex32(end, -1);
        if (!isSpace(text.char32At(before))) {
            break;
        }
        end = before;
    }
    std::string out;
    text.tempSubStringBetween(start, end).toUTF8String(out);
    return out;
}

}  // namespace

std::string_view MeetingsList::Status::label() const {
    switch (kind) {
        case Kind::recording:
            return recordingLabel;
        case Kind::processing:
            return processingLabel;
        case Kind::couldntSend:
            break;
    }
    // Only the failed case gets here, and its wording depends on whether a retry is still
    // possible.
    return canRetry ? couldntSendLabel : cantBeSentLabel;
}

// The id is the day's start in seconds since the epoch, so it stays the same while the zone's day
// start does. A start of 1772496000 gives "1772496000.0".
std::string MeetingsList::Day::id() const {
    if (!date) {
        return "undated";
    }
    const auto seconds = std::chrono::duration<double>(date->time_since_epoch()).count();
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds);
    std::string text(buffer.data(), error == std::errc{} ? end : buffer.data());
    // Whole numbers come out of to_chars without a fraction, so ".0" is added. Text already
    // holding a point or an exponent is left alone.
    if (text.find_first_of(".eE") == std::string::npos) {
        text += ".0";
    }
    return text;
}

std::vector<MeetingsList::Day> MeetingsList::sections(const std::vector<LibraryRow>& rows, Instant now,
                                                      const ZoneCalendar& calendar) {
    // An empty list yields no sections at all, not even the one for today that is otherwise
    // guaranteed.
    if (rows.empty()) {
        return {};
    }
    const auto todayKey = meetingsListLocalDay(now, calendar);
    const auto today = meetingsListDayStart(todayKey, calendar);
    // The descending key order puts the latest day first. The groups hold pointers into rows,
    // which must stay unchanged until the entries are built.
    std::map<std::chrono::sys_days, std::vector<const LibraryRow*>, std::greater<>> groups;
    std::vector<const LibraryRow*> undated;
    for (const auto& row : rows) {
        if (row.createdAt) {
            groups[meetingsListLocalDay(*row.createdAt, calendar)].push_back(&row);
        } else {
            undated.push_back(&row);
        }
    }
    // Adds an empty section for today when no row falls on it, and leaves an existing group
    // untouched.
    groups.try_emplace(todayKey);
    std::vector<Day> days;
    days.reserve(groups.size() + 1);
    for (auto& [key, group] : groups) {
        // Newest first within the day. The sort is stable, so rows with the same creation time
        // keep the order they came in.
        std::stable_sort(group.begin(), group.end(), [](const LibraryRow* a, const LibraryRow* b) {
            return *a->createdAt > *b->createdAt;
        });
        const auto start = meetingsListDayStart(key, calendar);
        auto heading = header(start, today, calendar);
        Day day{.date = start,
                .title = std::move(heading.title),
                .dateText = std::move(heading.dateText),
                .entries = {}};
        day.entries.reserve(group.size());
        for (const auto* row : group) {
            day.entries.push_back(entry(*row, calendar));
        }
        days.push_back(std::move(day));
    }
    // Rows without a creation time go last, under their own heading, and the section appears only
    // when there are some.
    if (!undated.empty()) {
        Day day{.date = std::nullopt,
                .title = std::string(undatedHeader),
                .dateText = std::nullopt,
                .entries = {}};
        day.entries.reserve(undated.size());
        for (const auto* row : undated) {
            day.entries.push_back(entry(*row, calendar));
        }
        days.push_back(std::move(day));
    }
    return days;
}

// Both instants must be starts of days as the calendar gives them, because the comparisons are
// exact. An instant in the middle of today would not match and would get a weekday heading.
MeetingsList::Header MeetingsList::header(Instant day, Instant today, const ZoneCalendar& calendar) {
    if (day == today) {
        return {std::string(todayHeader), std::nullopt};
    }
    const auto todayKey = meetingsListLocalDay(today, calendar);
    // Goes back one date and asks the calendar where that day starts, since a day with a clock
    // change is not 24 hours long.
    if (day == meetingsListDayStart(todayKey - std::chrono::days(1), calendar)) {
        return {std::string(yesterdayHeader), std::nullopt};
    }
    // The year is shown only when it differs from today's. On 5 January 2026, a recording of 30
    // December 2025 gets "30 Dec 2025", while one of 2 January gets "2 Jan".
    const auto sameYear = date::year_month_day(meetingsListLocalDay(day, calendar)).year() ==
                          date::year_month_day(todayKey).year();
    return {meetingsListFormatted("EEEE", day, calendar),
            meetingsListFormatted(sameYear ? "d MMM" : "d MMM yyyy", day, calendar)};
}

MeetingsList::Entry MeetingsList::entry(const LibraryRow& row, const ZoneCalendar& calendar) {
    return Entry{.row = row,
                 .title = title(row, calendar),
                 .timeText = timeText(row, calendar),
                 .status = quietStatus(row),
                 .detail = detail(row),
                 .todoText = todoText(row.followUps)};
}

// An unreadable recording keeps its fixed title whatever text the row holds. A blank or
// placeholder title is replaced by one made from the creation time; when that is missing too, the
// row's own title is used.
std::string MeetingsList::title(const LibraryRow& row, const ZoneCalendar& calendar) {
    if (row.status == LibraryRowStatus::unreadable) {
        return std::string(LibraryRow::unreadableTitle);
    }
    const auto trimmed = trimWhitespace(row.title);
    const bool untitled = trimmed.empty() || trimmed == LibraryRow::untitled || trimmed == recordingLabel;
    if (untitled && row.createdAt) {
        return std::string(adhocTitlePrefix) + std::string(separator) +
               meetingsListDayAndClock(*row.createdAt, calendar);
    }
    return stripCompanyPrefix(row.title, row.companyName);
}

std::string MeetingsList::stripCompanyPrefix(std::string_view title,
                                             const std::optional<std::string>& companyName) {
    if (!companyName) {
        return std::string(title);
    }
    const auto name = trimWhitespace(*companyName);
    if (name.empty()) {
        return std::string(title);
    }
    // The company name must open the title exactly, letter case included, and be followed by a
    // spaced em dash, hyphen or en dash. With the company "Foo", "Foo - Renewal" becomes
    // "Renewal", while "Foo Renewal" stays whole.
    for (const std::string_view joint : {" \u2014 ", " - ", " \u2013 "}) {
        const auto prefix = name + std::string(joint);
        if (title.starts_with(prefix)) {
            return meetingsListTrimSpaces(title.substr(prefix.size()));
        }
    }
    return std::string(title);
}

std::string MeetingsList::timeText(const LibraryRow& row, const ZoneCalendar& calendar) {
    if (!row.createdAt) {
        return {};
    }
    // A recording in progress shows only its start, even if the row carries an end.
    if (row.isInFlight) {
        return std::string(startedPrefix) + meetingsListClock(*row.createdAt, calendar);
    }
    return timeRange(*row.createdAt, row.endedAt, calendar);
}

std::string MeetingsList::timeRange(Instant start, const std::optional<Instant>& end,
                                    const ZoneCalendar& calendar) {
    if (!end) {
        return meetingsListClock(start, calendar);
    }
    return ClockStyle::range(calendar.wall(start), calendar.wall(*end));
}

std::optional<MeetingsList::Status> MeetingsList::quietStatus(const LibraryRow& row) {
    // Checked before the status, because a running recording can have another status, such as
    // unmatched, and must still read as recording.
    if (row.isInFlight) {
        return Status::recording();
    }
    switch (row.status) {
        case LibraryRowStatus::pendingUpload:
        case LibraryRowStatus::sent:
            return Status::processing();
        case LibraryRowStatus::uploadGivenUp:
            // A refused re-link removes the retry, which also changes the label that Status gives.
            // A missing reason becomes empty text.
            return Status::couldntSend(row.reason.value_or(""), !row.isRemintRefused);
        // The other statuses show nothing here, including capturing when the row is not in flight.
        default:
            return std::nullopt;
    }
}

std::string MeetingsList::sizeOnThisMac(std::string_view size) {
    return std::string(size) + " on this computer";
}

std::string MeetingsList::orvikPath(std::string_view meetingId) {
    return "/calendar?meeting=" + percentEncodePathSegment(meetingId);
}

// The parts are added in the order they are returned, with the status first. An internal meeting
// shows its tag in place of a deal, even when a deal name is present.
std::vector<MeetingsList::DetailPart> MeetingsList::detail(const LibraryRow& row) {
    std::vector<DetailPart> parts;
    const auto status = quietStatus(row);
    if (status) {
        parts.emplace_back(*status);
    }
    if (row.companyName) {
        parts.emplace_back(CompanyPart{*row.companyName});
    }
    if (row.isInternal) {
        parts.emplace_back(InternalTagPart{});
    } else if (row.dealName) {
        parts.emplace_back(DealPart{.name = *row.dealName, .stage = row.dealStage});
    }
    // The off-calendar note only fills in when neither a status nor a company is there to describe
    // the row.
    if (!status && !row.companyName && row.isOffCalendar) {
        parts.emplace_back(NotePart{std::string(notOnCalendar)});
    }
    // Both the id and the name are required; the colour may be missing.
    if (row.calendarId && row.calendarName) {
        parts.emplace_back(CalendarPart{
            .name = *row.calendarName, .colorHex = row.calendarColorHex, .onlyMe = row.calendarOnlyMe});
    }
    return parts;
}

// Internal meetings are settled first, so a company name on one has no effect on its mark. A logo
// carries the initials along as its fallback.
MeetingsList::Mark MeetingsList::mark(const LibraryRow& row) {
    if (row.isInternal) {
        return Orvik{};
    }
    if (!row.companyName || row.companyName->empty()) {
        return Call{};
    }
    // Takes one grapheme rather than one byte or code point, so a letter with a combining accent
    // stays whole.
    Initials initials{.letter = uppercased(firstGraphemes(*row.companyName, 1)),
                      .rampIndex = identityRampIndex(*row.companyName)};
    if (row.companyLogoURL) {
        return Logo{.url = *row.companyLogoURL, .fallback = std::move(initials)};
    }
    return initials;
}

// Gives the same seed the same index from 0 to 5, so a company keeps its place between runs. The
// hash runs over UTF-16 units, and letter case counts: "Ab" gives 65 * 31 + 98 = 2113 and index 1,
// while "ab" gives 3105 and index 3.
int MeetingsList::identityRampIndex(std::string_view seed) {
    const auto text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(seed.data(), static_cast<std::int32_t>(seed.size())));
    std::uint32_t hash = 0;
    for (std::int32_t index = 0; index < text.length(); ++index) {
        // Unsigned arithmetic wraps on overflow by definition, so long names are fine; a signed
        // hash could overflow with undefined behaviour.
        hash = hash * 31U + static_cast<std::uint32_t>(text.charAt(index));
    }
    return static_cast<int>(hash % 6U);
}

std::optional<std::string> MeetingsList::todoText(const std::optional<std::int64_t>& followUps) {
    // An unknown count and a count of zero or less both give no text.
    if (!followUps || *followUps < 1) {
        return std::nullopt;
    }
    if (*followUps == 1) {
        return "1 to-do";
    }
    return std::to_string(*followUps) + " to-dos";
}

// The items are built in the order they are returned. Opening depends on a meeting id, and hiding
// on the external id as well. Play and stop share one position, so exactly one of them is present.
std::vector<MeetingsList::MenuItem> MeetingsList::menuItems(const LibraryRow& row, bool isPlaying) {
    using Kind = MenuItem::Kind;
    const bool readable = row.status != LibraryRowStatus::unreadable;
    std::vector<MenuItem> items;
    items.push_back(
        {Kind::openInOrvik, std::string(openInOrvik), std::string(openArrow), row.meetingId.has_value()});
    items.push_back({Kind::hideFromOrvik, std::string(hideFromOrvik), std::nullopt,
                     row.meetingId.has_value() && row.meetingExternalId.has_value()});
    if (isPlaying) {
        items.push_back({Kind::stop, std::string(stopPlayback), std::nullopt, true});
    } else {
        items.push_back({Kind::play, std::string(playRecording), std::nullopt, readable});
    }
    items.push_back({Kind::exportAudio, std::string(exportAudio), std::nullopt, readable && !row.isInFlight});
    // Both deletions are left out altogether while the recording is in flight, rather than listed
    // with a false flag. Deleting the recording does not depend on readability, so a damaged one
    // can still be removed.
    if (row.transcriptBytes >= 1 && !row.isInFlight) {
        items.push_back({Kind::deleteTranscript, std::string(deleteTranscript), std::nullopt, true});
    }
    items.push_back({Kind::divider, {}, std::nullopt, true});
    items.push_back({Kind::size, sizeOnThisMac(row.sizeText), std::nullopt, false});
    if (!row.isInFlight) {
        items.push_back({Kind::deleteRecording, std::string(deleteRecording), std::nullopt, true, true});
    }
    return items;
}

MeetingsList::Phase MeetingsList::phase(const std::vector<LibraryRow>& rows, bool everPolled, bool isOffline,
                                        Instant now, const ZoneCalendar& calendar) {
    // Offline wins over the first sync, so a list that was never polled still reads as offline.
    if (isOffline) {
        return Phase::offline(asOfText(rows, now, calendar));
    }
    const bool noDetails = std::none_of(rows.begin(), rows.end(),
                                        [](const LibraryRow& row) { return row.enrichedAt.has_value(); });
    // The first sync needs rows that all lack details. The emptiness test matters because none_of
    // is true for an empty list, which should count as normal.
    if (!everPolled && !rows.empty() && noDetails) {
        return Phase::firstSync();
    }
    return Phase::normal();
}

// Uses the most recent enrichment time among the rows, so older details may be shown beside it.
// The day is added only when that time is not on today's date in the calendar.
std::optional<std::string> MeetingsList::asOfText(const std::vector<LibraryRow>& rows, Instant now,
                                                  const ZoneCalendar& calendar) {
    std::optional<Instant> latest;
    for (const auto& row : rows) {
        if (row.enrichedAt && (!latest || *row.enrichedAt > *latest)) {
            latest = row.enrichedAt;
        }
    }
    if (!latest) {
        return std::nullopt;
    }
    const bool sameDay = meetingsListLocalDay(*latest, calendar) == meetingsListLocalDay(now, calendar);
    return sameDay ? meetingsListClock(*latest, calendar) : meetingsListDayAndClock(*latest, calendar);
}

std::string MeetingsList::offlineText(const std::optional<std::string>& asOf) {
    if (!asOf) {
        return std::string(offlineLabel);
    }
    return std::string(offlineLabel) + " \u00b7 names as of " + *asOf;
}

}  // namespace ruzovired
