/*
 * Builds a fixed set of meeting card stills and turns each into a snapshot surface. The instants
 * are second offsets from one fixed start and the calendar is UTC, so neither is taken from the
 * machine. Data runs from a base nudge through small changes to it into fixtures(). Then
 * surfaces() pairs each fixture with a closure that builds the widget when called, and works out
 * the model lines and control titles at once.
 */
#include "halo/scenes/PremeetingCardScenes.h"

#include <utility>

#include <QtWidgets/QWidget>

#include "halo/cards/HaloCardEnvironment.h"
#include "halo/cards/meeting/HaloMeetingCardView.h"
#include "halo/scenes/HaloCardScenes.h"
#include "notifications/rows/ZoneCalendar.h"

namespace ruzovired::PremeetingCardScenes {

namespace {

using PremeetingInstant = std::chrono::system_clock::time_point;

constexpr double premeetingCardWidth = 436;
constexpr const char* premeetingMeetingId = "premeeting-fixture";

const PremeetingInstant premeetingStart = PremeetingInstant(std::chrono::seconds(1'753'795'800));

// Negative offsets lie before the start: -120 gives 13:28:00 UTC and 3'600 gives 14:30:00.
PremeetingInstant premeetingAt(std::int64_t offset) {
    return premeetingStart + std::chrono::seconds(offset);
}

// The zone is looked up on the first call and kept, so the cards are all built from the same
// calendar.
const ZoneCalendar& premeetingCalendar() {
    static const ZoneCalendar utc = *ZoneCalendar::named("UTC");
    return utc;
}

std::vector<RuzoviredMeeting::Attendee> premeetingAttendees() {
    return {{"maja@lindqvist.example", "Maja Lindqvist"},
            {"oskar@lindqvist.example", "Oskar Berg"},
            {"hana@orvik.example", "Hana Novak"}};
}

HaloNudge premeetingBaseNudge() {
    HaloNudge nudge;
    nudge.meetingExternalId = premeetingMeetingId;
    nudge.title = HaloCardScenes::sampleTitle;
    // Stays at 120 in the stills made from this nudge; the instant a still is drawn at travels
    // separately, in the fixture's now.
    nudge.secondsUntilStart = 120;
    nudge.openPath = "/deals?deal=d2000000-0000-4000-8000-000000000001";
    nudge.openCount = 3;
    nudge.startsAt = premeetingStart;
    nudge.endsAt = premeetingAt(3'600);
    nudge.calendarColorHex = "#16a765";
    nudge.hasJoinLink = true;
    nudge.provider = ConferencingPlatform::zoom;
    nudge.calendarName = "Customer calls";
    return nudge;
}

// Applies the change to a fresh base nudge, so one still's variation cannot reach another and only
// the differing fields are spelled out.
template <typename Change>
HaloNudge premeetingNudge(Change change) {
    HaloNudge nudge = premeetingBaseNudge();
    change(nudge);
    return nudge;
}

HaloNudge premeetingBriefNudge() {
    return premeetingNudge([](HaloNudge& nudge) {
        nudge.lastTimeBrief =
            "Last time Maja asked for volume pricing on the chilled range and a firm delivery window. "
            "You promised a revised price sheet by Friday. "
            "The deal sits at proposal, waiting on their finance sign-off.";
    });
}

// The end is given apart from the card's own endsAt, so the caller has to keep the two equal: the
// long meeting passes 10'800 here and sets the same offset in its nudge.
HaloConsent premeetingConsent(std::int64_t endOffset, bool gate, std::optional<ConferencingPlatform> joinedOn,
                              HaloNudge card) {
    HaloConsent consent;
    consent.meetingExternalId = premeetingMeetingId;
    consent.title = HaloCardScenes::sampleTitle;
    consent.startsAt = premeetingStart;
    consent.endsAt = premeetingAt(endOffset);
    consent.attendees = premeetingAttendees();
    consent.identity = HaloCardScenes::sampleIdentity();
    consent.platform = ConferencingPlatform::zoom;
    consent.answersConsentGate = gate;
    consent.joinedOn = joinedOn;
    consent.card = std::move(card);
    return consent;
}

HaloCallConsent premeetingCallConsent() {
    HaloCallConsent call{.callId = *Uuid::parse("00000000-0000-4000-8000-000000000011")};
    call.platform = ConferencingPlatform::zoom;
    // The same instant as the "offcal-consent" still is drawn at, so no time has passed since the
    // detection in that picture.
    call.detectedAt = premeetingAt(-30);
    call.identity = HaloCardScenes::sampleIdentity();
    call.fromOffer = true;
    return call;
}

// The switches of a still, bundled so that premeetingFixture() takes a named combination instead
// of a run of bare booleans. The constants below fill it by position, so a member moved or
// inserted here changes what they mean.
struct PremeetingFlags {
    bool hover = false;
    bool brief = false;
    bool loading = false;
    bool offCalendar = false;
    bool duringMeeting = false;
};

// hover, brief, loading, offCalendar, duringMeeting
constexpr PremeetingFlags premeetingHovered{true, false, false, false, false};
constexpr PremeetingFlags premeetingBriefOpen{true, true, false, false, false};
constexpr PremeetingFlags premeetingBriefLoading{true, false, true, false, false};
constexpr PremeetingFlags premeetingOffCalendarHovered{true, false, false, true, false};
constexpr PremeetingFlags premeetingOffCalendar{false, false, false, true, false};
constexpr PremeetingFlags premeetingOffCalendarDuringMeeting{false, false, false, true, true};

// The fixture is filled by position, in the member order of PremeetingCardFixture, where the phase
// stands between hover and the other flags. Swapping two booleans in that struct would still
// compile and would quietly swap their values here.
PremeetingCardFixture premeetingFixture(std::string name, std::int64_t nowOffset,
                                        HaloMeetingCardTexts::Phase phase, HaloNudge nudge,
                                        PremeetingFlags flags = {}) {
    return PremeetingCardFixture{std::move(name), std::move(nudge),  premeetingAt(nowOffset),
                                 flags.hover,     std::move(phase),  flags.brief,
                                 flags.loading,   flags.offCalendar, flags.duringMeeting};
}

// The hover × is reported as shown only for a hovered still on the calendar: "offcal" is hovered
// yet reads "hidden". The meta line is added only off the calendar.
std::vector<std::string> premeetingModelLines(const PremeetingCardFixture& fixture) {
    std::vector<std::string> lines{
        "surface kind: floating panel (HaloPanel), pinned top right",
        std::string("hover \u00d7: ") + (fixture.hover && !fixture.offCalendar ? "shown" : "hidden"),
        "face: " + fixture.faceName()};
    if (fixture.offCalendar) {
        lines.push_back(std::string("meta: ") + (fixture.duringMeeting ? "none, a calendar meeting is live"
                                                                       : "Not on your calendar"));
    }
    return lines;
}

std::unique_ptr<QWidget> premeetingView(const PremeetingCardFixture& fixture) {
    HaloMeetingCardContent content{fixture.nudge,        fixture.offCalendar, fixture.duringMeeting,
                                   premeetingCalendar(), fixture.now,         fixture.hover,
                                   fixture.phase,        fixture.brief,       fixture.loading};
    // The instant reaches the view twice, in the content and as the environment's clock, and the
    // two have to agree. The clock captures its own copy, so it does not depend on how long the
    // fixture lives.
    const auto now = fixture.now;
    auto view = std::make_unique<HaloMeetingCardView>(
        HaloCardEnvironment{[now] { return now; }, premeetingCalendar(), {}, nullptr});
    view->setValue(std::move(content), {});
    return HaloCardScenes::frame(std::move(view), 0);
}

}  // namespace

std::vector<PremeetingCardFixture> fixtures() {
    using Pending = HaloMeetingCardTexts::Pending;
    const HaloNudge base = premeetingBaseNudge();
    const HaloNudge brief = premeetingBriefNudge();
    const HaloNudge firstMeeting = premeetingNudge([](HaloNudge& nudge) {
        nudge.isFirstMeeting = true;
        nudge.attendees = premeetingAttendees();
        nudge.companyName = "Lindqvist Food";
        // Equals the third attendee's address, so the attendee list of this still includes the
        // user.
        nudge.userEmail = "hana@orvik.example";
    });
    // Ends three hours in, so the still drawn at 7'200, two hours after the start, falls inside
    // the meeting. The base nudge ends at 3'600 and would be over by then.
    const HaloNudge longMeeting =
        premeetingNudge([](HaloNudge& nudge) { nudge.endsAt = premeetingAt(10'800); });
    const HaloNudge inCall = premeetingNudge([](HaloNudge& nudge) { nudge.inCall = true; });
    const HaloNudge noLink = premeetingNudge([](HaloNudge& nudge) { nudge.hasJoinLink = false; });
    // Does not start from the base nudge, so a change to the base leaves the off-calendar stills
    // alone.
    const HaloNudge offCalendar = HaloMeetingCardTexts::offCalendarNudge(ConferencingPlatform::zoom);
    // Serves the "consent" still and is also wrapped in the countdown below, so both show the same
    // meeting.
    const HaloConsent plain = premeetingConsent(3'600, false, std::nullopt, base);
    const HaloCountdown countdown{plain, 2, premeetingAt(-95)};
    // The second argument is the drawing instant in seconds from the start: 75 in "started-1m" is
    // 13:31:15.
    return {
        premeetingFixture("t2", -120, Pending{}, base),
        premeetingFixture("t1-hover", -42, Pending{}, base, premeetingHovered),
        premeetingFixture("incall", -20, Pending{}, inCall, premeetingHovered),
        premeetingFixture("starting-now", 5, Pending{}, base),
        premeetingFixture("started-1m", 75, Pending{}, base),
        premeetingFixture("nolink", -120, Pending{}, noLink),
        premeetingFixture("brief", -120, Pending{}, brief, premeetingBriefOpen),
        premeetingFixture("first-meeting", -120, Pending{}, firstMeeting, premeetingBriefOpen),
        premeetingFixture("brief-loading", -120, Pending{}, brief, premeetingBriefLoading),
        premeetingFixture("consent", -30, plain, base),
        premeetingFixture("consent-joined", -30,
                          premeetingConsent(3'600, false, ConferencingPlatform::zoom, base), base),
        premeetingFixture("countdown", -27, countdown, base),
        premeetingFixture("consent-midmeeting", 7'200,
                          premeetingConsent(10'800, true, std::nullopt, longMeeting), longMeeting),
        premeetingFixture("offcal", -30, Pending{}, offCalendar, premeetingOffCalendarHovered),
        premeetingFixture("offer-midmeeting", 7'200, Pending{}, offCalendar,
                          premeetingOffCalendarDuringMeeting),
        premeetingFixture("offcal-consent", -30, premeetingCallConsent(), offCalendar, premeetingOffCalendar),
    };
}

std::vector<Snapshot::Surface> surfaces() {
    std::vector<Snapshot::Surface> scenes;
    for (const auto& fixture : fixtures()) {
        // The closure captures the fixture by value, because the loop variable and the list behind
        // it are gone once this function returns. Listing the scenes therefore builds no widget.
        scenes.push_back(Snapshot::Surface{"premeeting-card-" + fixture.name,
                                           [fixture] { return premeetingView(fixture); }, premeetingCardWidth,
                                           premeetingModelLines(fixture), fixture.controlTitles()});
    }
    return scenes;
}

}  // namespace ruzovired::PremeetingCardScenes
