/*
 * Checks the line and tooltip beside the menu bar icon, and the binding that keeps them current.
 * Most tests fill a Facts value, pass it with a calendar to StatusItemLabel::decide and read the
 * resulting text, so time is always an input and never the machine's clock. The binding tests put
 * the same facts behind a source, change them or the time by hand, and call evaluate() to see
 * which labels reach the refresh callback.
 */
#include <gtest/gtest.h>

#include <set>

#include "menubar/StatusItemLabelBinding.h"

namespace ruzovired::testing {
namespace {

using namespace std::chrono_literals;
using Instant = StatusItemLabel::Instant;

// Ten in the morning UTC. The season matters to the time zone test below: London is on UTC and
// Auckland on UTC+13 in early March.
const Instant labelNow = std::chrono::sys_days{std::chrono::year{2026} / 3 / 2} + 10h;

// The title repeats the id, so an expected text such as "B in 29m" also tells which row was
// chosen. Without an end the meeting counts as endless.
UpcomingMeetingRow labelRow(std::string id, Instant start, std::optional<Instant> end = std::nullopt) {
    UpcomingMeetingRow row;
    row.meetingExternalId = id;
    row.title = id;
    row.startsAt = start;
    row.endsAt = end;
    return row;
}

// Sets both clocks to the same instant; a test that needs them apart changes one afterwards.
StatusItemLabel::Facts labelFacts(std::vector<UpcomingMeetingRow> rows, Instant now) {
    StatusItemLabel::Facts facts;
    facts.rows = std::move(rows);
    facts.meetingNow = now;
    facts.plainNow = now;
    return facts;
}

// Gives an empty string when there is no line, so refreshes without a line can be recorded as text
// too.
std::string labelText(const StatusItemLabel& label) {
    return label.upcoming ? label.upcoming->text() : "";
}

// Built on first use and then shared. UTC keeps "today" the same on whatever machine runs the
// tests.
const ZoneCalendar& labelCalendar() {
    static const ZoneCalendar utc = *ZoneCalendar::named("UTC");
    return utc;
}

// The meeting is 90 s ahead at first. Time left is rounded up, so 90 s reads "in 2m", and from 60
// s down it is given in seconds. "now" holds for 59 s after the start, and at 60 s the line turns
// to "Started 1m ago".
TEST(StatusItemLabel, AMeetingAboutToStartCountsEverySecondUntilAMinuteAfter) {
    const Instant start = labelNow + 90s;
    struct Case {
        std::chrono::milliseconds at;
        std::string text;
        bool ticks;
    };
    const std::vector<Case> cases{
        {0ms, "T \u2022 in 2m", true}, {30s, "T \u2022 in 60s", true},
        {89s, "T \u2022 in 1s", true}, {90s, "T \u2022 now", true},
        {149s, "T \u2022 now", true},  {150s, "T \u2022 Started 1m ago", true},
    };
    for (const auto& c : cases) {
        const auto label =
            StatusItemLabel::decide(labelFacts({labelRow("T", start)}, labelNow + c.at), labelCalendar());
        EXPECT_EQ(labelText(label), c.text) << c.at.count();
        EXPECT_EQ(label.upcoming->ticksEverySecond, c.ticks) << c.at.count();
    }
}

TEST(StatusItemLabel, ALaterMeetingTodayShowsHoursAndMinutesWithoutTicking) {
    struct Case {
        std::chrono::milliseconds ahead;
        std::string text;
    };
    // Minutes round up here too: 150.5 s is just over two and a half minutes and reads "in 3m". A
    // full two hours drops its minutes. The middle dot marks a calm line, the bullet a ticking
    // one.
    for (const auto& c : std::vector<Case>{{25min, "T \u00b7 in 25m"},
                                           {65min, "T \u00b7 in 1h 5m"},
                                           {120min, "T \u00b7 in 2h"},
                                           {150500ms, "T \u00b7 in 3m"}}) {
        const auto label = StatusItemLabel::decide(labelFacts({labelRow("T", labelNow + c.ahead)}, labelNow),
                                                   labelCalendar());
        EXPECT_EQ(labelText(label), c.text) << c.ahead.count();
        EXPECT_FALSE(label.upcoming->ticksEverySecond) << c.ahead.count();
    }
}

TEST(StatusItemLabel, NoLineForTomorrowOrAnUncheckedList) {
    // Twenty hours after 10:00 is 06:00 the next day, so the meeting isn't today's.
    EXPECT_FALSE(
        StatusItemLabel::decide(labelFacts({labelRow("T", labelNow + 20h)}, labelNow), labelCalendar())
            .upcoming);
    auto facts = labelFacts({}, labelNow);
    // An absent list stands for one that hasn't been checked, which differs from the empty list
    // set just above; neither the type nor decide() treats it as an error.
    facts.rows.reset();
    EXPECT_FALSE(StatusItemLabel::decide(facts, labelCalendar()).upcoming);
}

TEST(StatusItemLabel, AnEndlessMeetingIsShownForAnHourThenTheNextRow) {
    const std::vector<UpcomingMeetingRow> rows{labelRow("A", labelNow - 59min),
                                               labelRow("B", labelNow + 30min)};
    EXPECT_EQ(labelText(StatusItemLabel::decide(labelFacts(rows, labelNow), labelCalendar())),
              "A \u2022 Started 59m ago");
    // One minute later A, which has no end, has run for 60 minutes and gives way. B was 30 minutes
    // ahead and is now 29.
    EXPECT_EQ(labelText(StatusItemLabel::decide(labelFacts(rows, labelNow + 1min), labelCalendar())),
              "B \u00b7 in 29m");
}

TEST(StatusItemLabel, SkippedRecordedAndRecordingRowsArePassedOver) {
    auto skipped = labelRow("S", labelNow + 5min);
    skipped.isSkipped = true;
    auto recorded = labelRow("R", labelNow + 6min);
    recorded.isRecorded = true;
    auto facts = labelFacts(
        {skipped, recorded, labelRow("M", labelNow + 7min), labelRow("N", labelNow + 8min)}, labelNow);
    // M is passed over because it is the meeting being recorded, not through a flag on its row, so
    // the first row left is N.
    facts.recordingMeetingId = "M";
    EXPECT_EQ(labelText(StatusItemLabel::decide(facts, labelCalendar())), "N \u00b7 in 8m");
}

// A meeting 5 minutes ahead stays in the facts throughout, so each step shows what outranks it:
// the recording state, then a running session, then the offered call.
TEST(StatusItemLabel, RecordingShowsTheMarkAloneAndACallCardOtherwiseSaysCallDetected) {
    auto facts = labelFacts({labelRow("T", labelNow + 5min)}, labelNow);
    facts.callOffered = true;
    facts.state = MenuBarState::recording;
    // Compares the whole label, so the state and the missing line are checked together.
    EXPECT_EQ(StatusItemLabel::decide(facts, labelCalendar()),
              (StatusItemLabel{MenuBarState::recording, {}}));
    facts.state = MenuBarState::idle;
    facts.sessionRunning = true;
    EXPECT_FALSE(StatusItemLabel::decide(facts, labelCalendar()).upcoming);
    facts.sessionRunning = false;
    EXPECT_EQ(labelText(StatusItemLabel::decide(facts, labelCalendar())), "Call detected");
}

TEST(StatusItemLabel, APendingAutoStopCountsDownOnThePlainClockAndDrawsRecordingAsIdle) {
    auto facts = labelFacts({}, labelNow);
    facts.state = MenuBarState::recording;
    // The meeting clock is moved an hour on to tell the clocks apart. Measured by it the deadline
    // would long be past; by the plain clock 4.2 s remain, which round up to 5.
    facts.meetingNow = labelNow + 1h;
    facts.autoStopDeadline = labelNow + 4200ms;
    auto label = StatusItemLabel::decide(facts, labelCalendar());
    EXPECT_EQ(label.state, MenuBarState::idle);
    EXPECT_EQ(labelText(label), "Stopped \u00b7 Undo 5s");
    // A deadline already 300 ms gone is held at 0 rather than counted below it.
    facts.autoStopDeadline = labelNow - 300ms;
    EXPECT_EQ(labelText(StatusItemLabel::decide(facts, labelCalendar())), "Stopped \u00b7 Undo 0s");
}

TEST(StatusItemLabel, TheTooltipIsTheLineElseTheHeadlineWithMarkupEscaped) {
    EXPECT_EQ((StatusItemLabel{MenuBarState::idle, {}}).tooltip(), "Ready to record");
    // Each special character is escaped once: the ampersands of the new entities aren't escaped
    // again.
    EXPECT_EQ((StatusItemLabel{MenuBarState::idle,
                               StatusItemLabel::Upcoming{"<b>x</b> & y", "in 25m", "\u00b7", false}})
                  .tooltip(),
              "&lt;b&gt;x&lt;/b&gt; &amp; y \u00b7 in 25m");
}

// Tooltips are made from the finished line. On a ticking line a time in seconds becomes "in 1m",
// and the undo loses its count, so the text holds still between minutes.
TEST(StatusItemLabel, TheTooltipChangesWithMinutesAndStatesButNotWithSeconds) {
    using Upcoming = StatusItemLabel::Upcoming;
    struct Case {
        const char* name;
        StatusItemLabel label;
        std::string tooltip;
    };
    // The "Standup 10s" case guards the title: digits followed by an s must survive in it. Being
    // signed out outranks even the problem state when there is no line.
    const std::vector<Case> cases{
        {"signed in, idle", {MenuBarState::idle, {}, true}, "Ready to record"},
        {"signed out, idle", {MenuBarState::idle, {}, false}, "Not signed in"},
        {"signed out, needing attention", {MenuBarState::problem, {}, false}, "Not signed in"},
        {"signed in, recording", {MenuBarState::recording, {}, true}, "Recording"},
        {"two minutes ahead", {MenuBarState::idle, Upcoming{"T", "in 2m", "\u2022", true}}, "T \u2022 in 2m"},
        {"within the last minute",
         {MenuBarState::idle, Upcoming{"T", "in 60s", "\u2022", true}},
         "T \u2022 in 1m"},
        {"a second ahead", {MenuBarState::idle, Upcoming{"T", "in 1s", "\u2022", true}}, "T \u2022 in 1m"},
        {"starting", {MenuBarState::idle, Upcoming{"T", "now", "\u2022", true}}, "T \u2022 now"},
        {"started",
         {MenuBarState::idle, Upcoming{"T", "Started 3m ago", "\u2022", true}},
         "T \u2022 Started 3m ago"},
        {"an automatic stop counting down",
         {MenuBarState::idle, StatusItemLabel::autoStopLabel(labelNow + 7s, labelNow)},
         "Stopped \u00b7 Undo"},
        {"a calm line keeps its text",
         {MenuBarState::idle, Upcoming{"Standup 10s", "in 25m", "\u00b7", false}},
         "Standup 10s \u00b7 in 25m"},
        {"a call", {MenuBarState::idle, Upcoming{"Call detected", "", "\u00b7", false}}, "Call detected"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.label.tooltip(), c.tooltip) << c.name;
}

TEST(StatusItemLabel, AMeetingsLastTwoMinutesGiveThreeTooltipsWhileTheLineCountsEverySecond) {
    const Instant start = labelNow + 120s;
    std::vector<std::string> tooltips;
    std::set<std::string> lines;
    // Steps through every second from two minutes before the start to 30 s after it.
    for (auto at = 0s; at <= 150s; ++at) {
        const auto label =
            StatusItemLabel::decide(labelFacts({labelRow("T", start)}, labelNow + at), labelCalendar());
        lines.insert(labelText(label));
        // Only a change from the previous tooltip is kept, so one that flickered back to an
        // earlier text would show up as a further entry.
        if (tooltips.empty() || tooltips.back() != label.tooltip())
            tooltips.push_back(label.tooltip());
    }
    // The line takes 62 forms: "in 2m", the sixty from "in 60s" to "in 1s", and "now".
    EXPECT_GT(lines.size(), 60U) << "the line itself counts the seconds";
    EXPECT_EQ(tooltips, (std::vector<std::string>{"T \u2022 in 2m", "T \u2022 in 1m", "T \u2022 now"}));
}

TEST(StatusItemLabel, ASignedOutModelGivesASignedOutLabel) {
    auto facts = labelFacts({}, labelNow);
    facts.signedIn = false;
    const auto signedOut = StatusItemLabel::decide(facts, labelCalendar());
    EXPECT_FALSE(signedOut.signedIn);
    EXPECT_EQ(signedOut.tooltip(), "Not signed in");
    facts.signedIn = true;
    // Neither label has a line, so the sign-in flag has to take part in the comparison for the
    // binding to notice the change.
    EXPECT_NE(StatusItemLabel::decide(facts, labelCalendar()), signedOut) << "signing in is a new label";
}

// The binding's source: facts a test sets by hand.
class FixedLabelSource final : public StatusLabelSource {
  public:
    // Overwrites both clocks with the instant the binding passes in, so moving the test's own
    // clock is enough to move the label.
    StatusItemLabel::Facts labelFacts(Instant now) const override {
        auto facts = facts_;
        facts.plainNow = now;
        facts.meetingNow = now;
        return facts;
    }
    StatusItemLabel::Facts facts_;
};

TEST(StatusItemLabelBinding, EqualLabelsRefreshOnceAndSecondTicksRunOnlyWhileTheLineCounts) {
    auto source = std::make_shared<FixedLabelSource>();
    source->facts_.rows = std::vector<UpcomingMeetingRow>{labelRow("T", labelNow + 25min)};
    Instant now = labelNow;
    std::vector<std::string> refreshed;
    // Building the binding already evaluates and refreshes once. The lambda reads now by
    // reference, so later changes to it take effect at the next evaluate().
    StatusItemLabelBinding binding(
        source, [&] { return now; }, [] { return labelCalendar(); },
        [&](const StatusItemLabel& label) { refreshed.push_back(labelText(label)); });
    binding.evaluate();
    EXPECT_EQ(refreshed, std::vector<std::string>{"T \u00b7 in 25m"}) << "two equal labels, one refresh";
    EXPECT_FALSE(binding.secondTicksRunning());
    // Leaves one minute of the 25, which puts the line into its ticking form.
    now = labelNow + 24min;
    binding.evaluate();
    EXPECT_TRUE(binding.secondTicksRunning());
    EXPECT_EQ(refreshed.back(), "T \u2022 in 60s");
    // With no meeting left the line goes away. That is a change, so an empty text is refreshed and
    // the second ticks stop.
    source->facts_.rows = std::vector<UpcomingMeetingRow>{};
    binding.evaluate();
    EXPECT_FALSE(binding.secondTicksRunning());
    EXPECT_EQ(refreshed.back(), "");
}

// 10:00 UTC and a meeting at 22:30 UTC: the same day in London, the next one in Auckland (UTC+13).
TEST(StatusItemLabelBinding, TodayFollowsAChangeOfTheSystemsTimeZone) {
    auto source = std::make_shared<FixedLabelSource>();
    source->facts_.rows = std::vector<UpcomingMeetingRow>{labelRow("T", labelNow + 12h + 30min)};
    std::string zone = "Europe/London";
    std::vector<std::string> refreshed;
    StatusItemLabelBinding binding(
        source, [] { return labelNow; }, [&] { return *ZoneCalendar::named(zone); },
        [&](const StatusItemLabel& label) { refreshed.push_back(labelText(label)); });
    // No evaluate() has been called yet, so this one entry comes from the constructor.
    ASSERT_EQ(refreshed, std::vector<std::string>{"T \u00b7 in 12h 30m"});

    zone = "Pacific/Auckland";
    // The calendar is asked for again at each evaluation, which is how a new zone takes effect
    // while the clock and the rows stay as they were.
    binding.evaluate();
    EXPECT_EQ(refreshed.back(), "") << "tomorrow in the new zone";

    zone = "Europe/London";
    binding.evaluate();
    EXPECT_EQ(refreshed.back(), "T \u00b7 in 12h 30m");
}

}  // namespace
}  // namespace ruzovired::testing
