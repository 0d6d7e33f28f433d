/*
 * Pins down the meeting card's wording and its show-or-hide decisions as plain values, without
 * building a widget. Most tests are tables: a row gives a situation's inputs and the expected
 * result, and a loop passes them to a static function of the card view or to a
 * HaloMeetingCardContent made by textCard. The row's name usually goes into the failure message,
 * so a broken row can be told from its neighbours. Meeting times are offsets from one fixed start,
 * so the expected texts do not depend on when the tests run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/cards/CardTestEnvironment.h"
#include "common/ScopedHourCycle.h"
#include "halo/cards/meeting/HaloCardMetaSchedule.h"
#include "halo/cards/meeting/HaloMeetingCardContent.h"
#include "halo/cards/meeting/HaloMeetingCardView.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;
using Card = HaloMeetingCardView;
using Attendees = std::vector<RuzoviredMeeting::Attendee>;

// 2026-03-03 13:30 UTC.
const Card::Instant kTextStart = std::chrono::sys_days(std::chrono::year(2026) / 3 / 3) +
                                 std::chrono::hours(13) + std::chrono::minutes(30);

// The calendar is fixed to UTC so that clock texts do not follow the machine's time zone. Fields
// beyond the calendar and the nudge keep their defaults, which the tests below rely on: a card is
// pending and on the calendar until a test changes that.
HaloMeetingCardContent textCard(HaloNudge nudge = {}) {
    HaloMeetingCardContent content{.calendar = *ZoneCalendar::named("UTC")};
    content.nudge = std::move(nudge);
    return content;
}

// Being in the call is decided first, then the link; the platform only changes the words. With
// Zoom, a link and a running call the answer is still "Record" / "In Zoom", because there is
// nothing left to join. The last field of Primary is true just in the two rows that join.
TEST(MeetingCardText, ThePrimaryActionRecordsInACallAndJoinsALink) {
    using P = ConferencingPlatform;
    using Icon = Card::Icon;
    struct Case {
        const char* name;
        std::optional<P> provider;
        bool inCall;
        bool hasJoinLink;
        Card::Primary primary;
    };
    const std::vector<Case> primaries{
        {"in the call beats the link", P::zoom, true, true, {"Record", "In Zoom", Icon::dot, false}},
        {"in the call", P::teams, true, false, {"Record", "In Teams", Icon::dot, false}},
        {"a link to join", P::googleMeet, false, true, {"Join Google Meet", "& record", Icon::video, true}},
        {"a platform without a link", P::zoom, false, false, {"Record", "Zoom call", Icon::dot, false}},
        {"no platform, in a call", std::nullopt, true, true, {"Record", std::nullopt, Icon::dot, false}},
        {"no platform, a link", std::nullopt, false, true, {"Join call", "& record", Icon::video, true}},
        {"nothing", std::nullopt, false, false, {"Record", std::nullopt, Icon::dot, false}},
    };
    for (const auto& c : primaries) {
        EXPECT_EQ(Card::primary(c.hasJoinLink, c.inCall, c.provider), c.primary) << c.name;
    }
    // The title must also read well when the platform is unknown, so it then speaks of "the link"
    // instead of a name.
    EXPECT_EQ(Card::recordOnlyTitle(P::googleMeet), "Record without opening Google Meet");
    EXPECT_EQ(Card::recordOnlyTitle(std::nullopt), "Record without opening the link");
}

TEST(MeetingCardText, TheStartReadsRelativeToNow) {
    struct Case {
        double seconds;
        const char* text;
        bool due;
    };
    // Time left is rounded up and time passed is rounded down. Above 60 s the unit is minutes: 61
    // / 60 rounds up to "in 2m". From 60 s down it is seconds, so 0.2 reads "in 1s" and never "in
    // 0s". The 60.5 row keeps the unit from being chosen after rounding to whole seconds. From 0
    // to just short of a minute late the text stays "Starting now"; -3599 is still 59 full
    // minutes, and whole hours drop their minutes. The due flag turns on at 60 s and stays on.
    const std::vector<Case> whens{
        {300, "in 5m", false},
        {61, "in 2m", false},
        {60.5, "in 2m", false},
        {60, "in 60s", true},
        {45, "in 45s", true},
        {0.2, "in 1s", true},
        {0, "Starting now", true},
        {-59.9, "Starting now", true},
        {-60, "Started 1m ago", true},
        {-3599, "Started 59m ago", true},
        {-3600, "Started 1h ago", true},
        {-3660, "Started 1h 1m ago", true},
        {-7200, "Started 2h ago", true},
    };
    for (const auto& c : whens) {
        EXPECT_EQ(Card::when(c.seconds), (Card::When{c.text, c.due})) << c.seconds;
    }
}

// nextMetaChange gives the next redraw strictly after the given instant, so a caller that redraws
// exactly on time always moves forward. At 150 s before, the line reads "in 3m" until 120 s are
// left, hence the first row; at exactly 120 s the answer is already the 60 s mark, where the unit
// turns to seconds.
TEST(MeetingCardText, TheTimeLineChangesWhenItsTextWould) {
    struct Case {
        const char* name;
        Card::Instant after;
        Card::Instant next;
        // "Starting now" is redrawn each second though it reads the same.
        bool textChanges;
    };
    const std::vector<Case> changes{
        {"150 s before", kTextStart - 150s, kTextStart - 120s, true},
        {"exactly two minutes before", kTextStart - 120s, kTextStart - 60s, true},
        {"60 s before", kTextStart - 60s, kTextStart - 59s, true},
        {"at the start", kTextStart, kTextStart + 1s, false},
        {"60 s after", kTextStart + 60s, kTextStart + 120s, true},
        {"90 s after", kTextStart + 90s, kTextStart + 120s, true},
    };
    for (const auto& c : changes) {
        EXPECT_EQ(Card::nextMetaChange(c.after, kTextStart), c.next) << c.name;
        // Ties the schedule to the wording: the text at the change is compared with the text 1 ms
        // before it. At 120 s left that is "in 2m" against "in 3m". A schedule that fires too
        // early or too late finds the same text on both sides. The subtraction is start minus
        // instant, since when() takes the seconds still to go, negative once the start has passed.
        EXPECT_EQ(Card::when(std::chrono::duration<double>(kTextStart - c.next).count()).text ==
                      Card::when(std::chrono::duration<double>(kTextStart - (c.next - 1ms)).count()).text,
                  !c.textChanges)
            << c.name << ": the text changes at that instant";
    }
    // Five entries are asked for and one comes back, because without a start there is no later
    // change to list.
    EXPECT_EQ(HaloCardMetaSchedule{std::nullopt}.entries(kTextStart, 5),
              std::vector<Card::Instant>{kTextStart})
        << "without a start the line is drawn once";
    // The first entry is the instant asked from, and each later one is the next change after the
    // entry before it.
    EXPECT_EQ(HaloCardMetaSchedule{kTextStart}.entries(kTextStart - 150s, 3),
              (std::vector<Card::Instant>{kTextStart - 150s, kTextStart - 120s, kTextStart - 60s}));
}

// Comparing the whole nudge with a default one that has only a title catches a field that gets
// filled by mistake, such as a start or a link, which an unplanned call does not have. A known
// platform goes into both the title and the provider field.
TEST(MeetingCardText, AnUnplannedCallHasOnlyItsQuestionAndPlatform) {
    const auto browser = Card::offCalendarNudge(std::nullopt);
    HaloNudge empty;
    empty.title = "You're in a call. Record it?";
    EXPECT_EQ(browser, empty) << "every other field empty";
    const auto zoom = Card::offCalendarNudge(ConferencingPlatform::zoom);
    EXPECT_EQ(zoom.title, "You're in a Zoom call. Record it?");
    EXPECT_EQ(zoom.provider, ConferencingPlatform::zoom);
}

// The sentence comes in three parts so that the view can emphasise the name alone. The user is
// skipped by e-mail address, ignoring case; the first attendee left is the one to name, by trimmed
// name or else by the text before the @.
TEST(MeetingCardText, TheFirstMeetingSentenceNamesTheFirstOtherAttendee) {
    const auto person = [](std::string email, std::optional<std::string> name) {
        return RuzoviredMeeting::Attendee{std::move(email), std::move(name)};
    };
    struct Case {
        const char* name;
        std::optional<Attendees> attendees;
        std::optional<std::string> user;
        std::optional<std::string> company;
        Card::FirstMeetingSentence sentence;
    };
    // The company, when there is one, goes in front of this ending, so " Acme\t" is trimmed and
    // gives " at Acme. Nothing on file yet."
    const std::string tail = ". Nothing on file yet.";
    // Once an attendee is chosen, no other is tried: "@" has neither a name nor a mailbox, so the
    // sentence falls back to "these people" although Cy follows. The company is kept even when
    // nobody can be named, as the row where everyone is the user shows.
    const std::vector<Case> sentences{
        {"named attendee at a company",
         Attendees{person("n@x.io", "Nia")},
         std::nullopt,
         " Acme\t",
         {"First meeting with ", "Nia", " at Acme" + tail}},
        {"the user differs in case and is skipped",
         Attendees{person("Me@X.io", "Me"), person("b@x.io", " Bo ")},
         "me@x.io",
         std::nullopt,
         {"First meeting with ", "Bo", tail}},
        {"a blank name falls back to the mailbox",
         Attendees{person("sam@x.io", "   ")},
         std::nullopt,
         std::nullopt,
         {"First meeting with ", "sam", tail}},
        {"an e-mail without @",
         Attendees{person("sam", std::nullopt)},
         std::nullopt,
         std::nullopt,
         {"First meeting with ", "sam", tail}},
        {"nothing to name",
         Attendees{person("", " ")},
         std::nullopt,
         std::nullopt,
         {"First meeting with these people", std::nullopt, tail}},
        {"only the first chosen counts",
         Attendees{person("@", std::nullopt), person("c@x.io", "Cy")},
         std::nullopt,
         std::nullopt,
         {"First meeting with these people", std::nullopt, tail}},
        {"everyone is the user",
         Attendees{person("me@x.io", "Me")},
         "ME@x.io",
         "Acme",
         {"First meeting with these people", std::nullopt, " at Acme" + tail}},
        {"a blank company adds no at",
         Attendees{person("n@x.io", "Nia")},
         std::nullopt,
         "   ",
         {"First meeting with ", "Nia", tail}},
        {"no attendees",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {"First meeting with these people", std::nullopt, tail}},
    };
    for (const auto& c : sentences) {
        EXPECT_EQ(Card::firstMeetingSentence(c.attendees, c.user, c.company), c.sentence) << c.name;
    }
}

// The record-only row is there to avoid opening the link, so it needs a link, a call not yet
// joined and a card on the calendar. The last row of the table has a link to join and still gets
// four entries because it is off the calendar.
TEST(MeetingCardText, TheMenuHasFourOrSixRowsOnTheCalendarAndFourOffIt) {
    struct Case {
        const char* name;
        bool offCalendar;
        bool hasJoinLink;
        bool inCall;
        std::vector<std::string> titles;
    };
    const std::vector<std::string> four{"Don't record this meeting", "", "Open Orvik",
                                        "Notification settings\u2026"};
    // The longer menu is the short one with a separator and one row added at the end, so the first
    // four positions are the same in both.
    auto six = four;
    six.insert(six.end(), {"", "Record without opening Zoom"});
    const std::vector<Case> menus{
        {"a link while in the call", false, true, true, four},
        {"no link", false, false, false, four},
        {"a link to join", false, true, false, six},
        {"off the calendar", true, true, false, {"Not now", "", "Open Orvik", "Notification settings\u2026"}},
    };
    for (const auto& c : menus) {
        HaloNudge nudge;
        nudge.hasJoinLink = c.hasJoinLink;
        nudge.inCall = c.inCall;
        nudge.provider = ConferencingPlatform::zoom;
        auto content = textCard(nudge);
        content.offCalendar = c.offCalendar;
        // The answers are left empty on purpose: the loop at the end performs each entry,
        // separators included, and none may fail for want of a handler.
        const auto entries = content.menuEntries({});
        std::vector<std::string> titles;
        for (const auto& entry : entries) {
            titles.push_back(entry.title);
            // An empty title is what marks a separator. Both checks compare two booleans, so they
            // hold in both directions: the record-only row must have a subtitle and no other row
            // may.
            EXPECT_EQ(entry.isSeparator, entry.title.empty()) << c.name;
            EXPECT_EQ(entry.subtitle.has_value(), entry.title.starts_with("Record without"));
        }
        EXPECT_EQ(titles, c.titles) << c.name;
        for (const auto& entry : entries) {
            entry.perform();  // an empty answer does nothing
        }
    }
}

// The brief needs a pending card on the calendar. Loading then shows it at once, even with the
// dwell closed; otherwise it needs something to say, and either an open dwell or the force flag.
// Forcing opens the brief early but does not make up content, so "nothing, forced" stays hidden.
TEST(MeetingCardText, TheBriefShowsOnlyForAPendingCalendarCardWithContent) {
    HaloNudge withBrief;
    withBrief.lastTimeBrief = "Last time: pricing.";
    HaloNudge firstMeeting;
    firstMeeting.isFirstMeeting = true;
    firstMeeting.attendees = Attendees{{"a@x.io", "A"}};
    // The list is present but empty here, which must count as nobody to name just as a missing
    // list would.
    HaloNudge firstWithoutPeople;
    firstWithoutPeople.isFirstMeeting = true;
    firstWithoutPeople.attendees = Attendees{};
    struct Case {
        const char* name;
        HaloNudge nudge;
        bool offCalendar;
        bool loading;
        bool forced;
        bool dwellOpen;
        bool shows;
    };
    const std::vector<Case> briefs{
        {"a brief, dwell closed", withBrief, false, false, false, false, false},
        {"a brief, dwell open", withBrief, false, false, false, true, true},
        {"a brief, forced", withBrief, false, false, true, false, true},
        {"a first meeting, dwell open", firstMeeting, false, false, false, true, true},
        {"a first meeting without people", firstWithoutPeople, false, false, false, true, false},
        {"nothing, loading", HaloNudge{}, false, true, false, false, true},
        {"nothing, forced", HaloNudge{}, false, false, true, true, false},
        {"off the calendar, loading and forced", withBrief, true, true, true, true, false},
    };
    for (const auto& c : briefs) {
        auto content = textCard(c.nudge);
        content.offCalendar = c.offCalendar;
        content.briefLoading = c.loading;
        content.forceBrief = c.forced;
        EXPECT_EQ(content.showsBrief(c.dwellOpen), c.shows) << c.name;
    }
    // Content, force flag and open dwell are all given, so the phase alone can be what hides the
    // brief.
    auto consent = textCard(withBrief);
    consent.forceBrief = true;
    consent.phase = HaloConsent{};
    EXPECT_FALSE(consent.showsBrief(true)) << "another phase replaces the brief";
}

TEST(MeetingCardText, TheTimeLineReadsTheRangeAndTheRelativeTime) {
    // The expected texts are in twelve-hour form, so the hour cycle is set before a line is built.
    const testing::ScopedHourCycle twelveHour(HourCycle::twelve);
    HaloNudge nudge;
    nudge.startsAt = kTextStart;
    nudge.endsAt = kTextStart + 1h;
    struct Case {
        const char* name;
        Card::Instant at;
        HaloMeetingCardContent::MetaLine line;
    };
    // A MetaLine holds whether it is shown, the range, the relative time and the due flag. Both
    // ends lie in the afternoon, so PM is written once, after the end.
    const std::vector<Case> lines{
        {"two minutes before", kTextStart - 120s, {true, "1:30 \u2013 2:30 PM \u00B7 ", "in 2m", false}},
        {"45 s before", kTextStart - 45s, {true, "1:30 \u2013 2:30 PM \u00B7 ", "in 45s", true}},
        {"six minutes before", kTextStart - 6min, {true, "1:30 \u2013 2:30 PM \u00B7 ", "in 6m", false}},
        {"after the start", kTextStart + 3min, {true, "1:30 \u2013 2:30 PM \u00B7 ", "Started 3m ago", true}},
    };
    for (const auto& c : lines) {
        EXPECT_EQ(textCard(nudge).metaLine(c.at), c.line) << c.name;
    }
    // Without a start the relative time comes from secondsUntilStart: 400 / 60 rounds up to 7
    // minutes, and there is no range to put in front.
    HaloNudge noStart;
    noStart.secondsUntilStart = 400;
    EXPECT_EQ(textCard(noStart).metaLine(kTextStart),
              (HaloMeetingCardContent::MetaLine{true, "", "in 7m", false}))
        << "without a start, the nudge's seconds and no range";
    HaloNudge crossing = nudge;
    crossing.startsAt = kTextStart - 2h - 30min;  // 11:00 AM
    // This range crosses noon, so each end carries its own AM or PM; with a single mark the start
    // would read as 11:00 PM.
    EXPECT_EQ(textCard(crossing).metaLine(kTextStart).prefix, "11:00 AM \u2013 2:30 PM \u00B7 ");
    // With no end the start stands alone and has to carry the PM itself.
    HaloNudge open = nudge;
    open.endsAt.reset();
    EXPECT_EQ(textCard(open).metaLine(kTextStart).prefix, "1:30 PM \u00B7 ");
}

// The line needs a known platform and no meeting under way. The button title depends on the
// platform alone, so it stays "Record now" during a meeting although the line is hidden. The close
// button stays away even under the pointer.
TEST(MeetingCardText, AnUnplannedCallsLineNamesOnlyAKnownPlatformOffAMeeting) {
    struct Case {
        const char* name;
        std::optional<ConferencingPlatform> platform;
        bool duringMeeting;
        bool shown;
    };
    const std::vector<Case> offCalendarLines{{"a platform", ConferencingPlatform::zoom, false, true},
                                             {"during a meeting", ConferencingPlatform::zoom, true, false},
                                             {"a browser", std::nullopt, false, false}};
    for (const auto& c : offCalendarLines) {
        auto content = textCard(Card::offCalendarNudge(c.platform));
        // The nudge does not mark the card as off the calendar; this flag has to be set along with
        // it.
        content.offCalendar = true;
        content.callDuringMeeting = c.duringMeeting;
        const auto line = content.metaLine(kTextStart);
        EXPECT_EQ(line.shown, c.shown) << c.name;
        if (c.shown) {
            EXPECT_EQ(line.text(), "Not on your calendar");
        }
        EXPECT_EQ(content.primary().title, c.platform ? "Record now" : "Record") << c.name;
        EXPECT_FALSE(content.showsCloseButton(true)) << c.name;
    }
}

TEST(MeetingCardText, TheCloseButtonShowsOnlyOnAHoveredPendingCalendarCard) {
    auto content = textCard();
    EXPECT_FALSE(content.showsCloseButton(false));
    EXPECT_TRUE(content.showsCloseButton(true));
    // The flag stands in for the pointer, and it stays set for the loop below, so there the phase
    // has to win over both the flag and a real hover.
    content.forceHover = true;
    EXPECT_TRUE(content.showsCloseButton(false));
    for (const Card::Phase& phase :
         std::vector<Card::Phase>{HaloConsent{}, HaloCountdown{}, HaloCallConsent{Uuid::random()}}) {
        content.phase = phase;
        EXPECT_FALSE(content.showsCloseButton(true)) << phase.index();
    }
}

}  // namespace
}  // namespace ruzovired
