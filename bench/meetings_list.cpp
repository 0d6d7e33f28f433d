// Cost of the meetings list's day sections and of its calendar filter, against building the
// entries alone.
//
// Two thousand rows over sixty days in one zone, with companies, deals, calendars and ranges. The
// reference builds each row's entry; "meetings_sections" groups, sorts and heads the same rows into
// days; "meetings_filter" offers the turned-on calendars and narrows the rows to two of them.
// Targets: sections at most 1.5 times the entries; the filter at most a tenth of the entries. A
// miss exits non-zero.
//
//   bench_meetings_list [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>

#include "FastestRuns.h"
#include "library/MeetingsList.h"
#include "library/meetings/MeetingsCalendarOption.h"
#include "notifications/rows/ZoneCalendar.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;

// Times three ways of handling one shared, fixed set of rows and turns the results into an exit
// status. The rows are built once and handed by reference to each benchmark, so the three measure
// the same input. main runs them through one runFastest call, then divides the sections and filter
// times by the entries time, so the goals are ratios rather than absolute seconds. The sections
// and filter loops also check their results, so a run that produced the wrong output is reported
// as an error instead of a time.
constexpr double kMeetingsSectionsTargetRatio = 1.5;
constexpr double kMeetingsFilterTargetRatio = 0.1;
constexpr int kMeetingsRows = 2000;

// The zone is looked up on the first call and kept for the life of the process, so later calls
// inside the timed loops only return the reference.
const ZoneCalendar& meetingsBenchZone() {
    static const auto zone = *ZoneCalendar::named("Europe/Berlin");
    return zone;
}

// A fixed instant, 15:00 UTC, keeps the rows' dates and their split into days the same whatever
// day the bench runs.
const MeetingsList::Instant kMeetingsBenchNow{std::chrono::sys_days{std::chrono::year{2026} / 3 / 4} + 15h};

std::vector<LibraryRow> makeMeetingsBenchRows() {
    std::vector<LibraryRow> rows;
    rows.reserve(kMeetingsRows);
    for (int index = 0; index < kMeetingsRows; ++index) {
        char uuid[37];
        // The fixed prefix is 24 characters and the zero-padded index 12, which with the
        // terminator fills the 37 bytes exactly; the index makes each id distinct.
        std::snprintf(uuid, sizeof uuid, "20000000-0000-4000-8000-%012d", index);
        LibraryRow row{.id = *Uuid::parse(uuid)};
        const auto company = "Company " + std::to_string(index % 40);
        row.title = company + " \u2014 Weekly sync " + std::to_string(index);
        row.companyName = company;
        row.status = index % 7 == 0 ? LibraryRowStatus::sent : LibraryRowStatus::analysed;
        // Rows run from newest to oldest, 43 minutes apart: the last, index 1999, lies 85,957
        // minutes back, about 59.7 days.
        row.createdAt = kMeetingsBenchNow - std::chrono::minutes(43 * index);
        row.endedAt = *row.createdAt + 30min;
        row.sizeText = "12 MB";
        row.dealName = index % 3 == 0 ? std::optional<std::string>("Renewal") : std::nullopt;
        row.calendarId = "cal-" + std::to_string(index % 5);
        row.calendarName = "Calendar " + std::to_string(index % 5);
        row.calendarColorHex = "#3366cc";
        row.attendeeNames = {"Ana Lopez", "Bo Berg", "Cy Chen"};
        row.followUps = index % 4;
        rows.push_back(std::move(row));
    }
    return rows;
}

const std::vector<LibraryRow>& meetingsBenchRows() {
    static const auto rows = makeMeetingsBenchRows();
    return rows;
}

void meetingsEntries(benchmark::State& state) {
    const auto& rows = meetingsBenchRows();
    for (auto _ : state) {
        std::vector<MeetingsList::Entry> entries;
        // The vector is built afresh in each iteration, so its allocation counts towards the
        // reference time.
        entries.reserve(rows.size());
        for (const auto& row : rows) {
            entries.push_back(MeetingsList::entry(row, meetingsBenchZone()));
        }
        benchmark::DoNotOptimize(entries);
    }
}

void meetingsSections(benchmark::State& state) {
    const auto& rows = meetingsBenchRows();
    for (auto _ : state) {
        const auto days = MeetingsList::sections(rows, kMeetingsBenchNow, meetingsBenchZone());
        if (days.empty()) {
            state.SkipWithError("no days");
        }
        benchmark::DoNotOptimize(days);
    }
}

void meetingsFilter(benchmark::State& state) {
    const auto& rows = meetingsBenchRows();
    std::vector<VisibleCalendar> turnedOn;
    // Six calendars are turned on but the rows use only cal-0 to cal-4, so cal-5 is offered
    // without any row behind it.
    for (int index = 0; index < 6; ++index) {
        turnedOn.push_back({.id = "cal-" + std::to_string(index), .name = "Calendar", .visible = true});
    }
    const std::set<std::string> chosen{"cal-1", "cal-3"};
    for (auto _ : state) {
        const auto options = MeetingsCalendarOption::options(rows, turnedOn);
        const auto narrowed = MeetingsCalendarOption::narrow(rows, chosen, options);
        // Rows take the five calendars in turn, so cal-1 and cal-3 hold 400 each and 800 must
        // remain. The row count has to stay a multiple of five for this to be exact.
        if (narrowed.size() != kMeetingsRows * 2 / 5) {
            state.SkipWithError("the narrowing missed rows");
        }
        benchmark::DoNotOptimize(narrowed);
    }
}

}  // namespace
}  // namespace ruzovired

int main(int argc, char** argv) {
    using namespace ruzovired;
    meetingsBenchRows();  // made before any timing
    const auto best = bench::runFastest(argc, argv,
                                        {{"meetings_entries", meetingsEntries},
                                         {"meetings_sections", meetingsSections},
                                         {"meetings_filter", meetingsFilter}},
                                        5);
    const auto entries = best.find("meetings_entries");
    const auto sections = best.find("meetings_sections");
    const auto filter = best.find("meetings_filter");
    // A benchmark flag that filters out one of the three leaves its entry missing; the time check
    // also keeps the divisions below from dividing by zero. Status 2 tells this apart from a
    // missed target, which gives 1.
    if (entries == best.end() || sections == best.end() || filter == best.end() ||
        entries->second.real <= 0) {
        std::fprintf(stderr,
                     "meetings_list: the entries, sections and filter must all run to compare them\n");
        return 2;
    }
    std::printf("meetings_list: %d rows; entries %.6f s, sections %.6f s, filter %.6f s\n", kMeetingsRows,
                entries->second.real, sections->second.real, filter->second.real);
    // Both goals are evaluated before they are combined, so a miss here doesn't keep the filter's
    // goal from being reported. With entries at 0.010 s and sections at 0.014 s the ratio is 1.4,
    // within 1.5.
    const bool sectionsMet = bench::reportGoal(
        "meetings_sections", sections->second.real / entries->second.real, kMeetingsSectionsTargetRatio);
    const bool filterMet = bench::reportGoal("meetings_filter", filter->second.real / entries->second.real,
                                             kMeetingsFilterTargetRatio);
    return sectionsMet && filterMet ? 0 : 1;
}
