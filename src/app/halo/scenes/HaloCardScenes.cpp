/*
 * Builds the sample Halo cards for snapshots: a scene pairs a name and a width with a factory for
 * a card view, descriptive lines and the names of its controls. The titles, times and elapsed
 * clocks set here are fixed values, so they do not change from run to run. A content function
 * fills a value, a scene function captures it in a factory through framed, and cardScene packs the
 * factory into a Snapshot::Surface. No widget is built until a factory is called. The three
 * surface functions at the end return their lists in the order the scenes are pushed.
 */
#include "halo/scenes/HaloCardScenes.h"

#include <chrono>
#include <utility>

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QWidget>

#include "halo/cards/HaloAnswers.h"
#include "halo/cards/HaloCardEnvironment.h"
#include "halo/cards/meeting/HaloConsentView.h"
#include "halo/cards/meeting/HaloCountdownView.h"
#include "halo/cards/meeting/HaloNudgeView.h"
#include "halo/cards/notes/HaloUpdatedView.h"
#include "halo/cards/permission/HaloPermissionView.h"
#include "halo/cards/recording/HaloPillView.h"
#include "halo/cards/recording/HaloSentView.h"
#include "halo/cards/recording/HaloStopView.h"
#include "halo/cards/shared/HaloFreshLayout.h"
#include "health/HealthReason.h"
#include "notifications/rows/ZoneCalendar.h"

namespace ruzovired::HaloCardScenes {

const char* const sampleTitle = "Lindqvist Food \u2014 pricing review";

// Centres a card between two stretches, with `inset` above and below, and returns the scene that
// owns it.
std::unique_ptr<QWidget> frame(std::unique_ptr<QWidget> card, int inset) {
    auto scene = std::make_unique<QWidget>();
    // Constructed on the scene, the layout is installed there and owned by it, hence the raw
    // pointer.
    auto* row = new QHBoxLayout(scene.get());
    // The writer sizes the scene itself; a layout that pinned the scene's minimum once it is shown
    // would ask the offscreen platform for size hints it cannot take.
    row->setSizeConstraint(QLayout::SetNoConstraint);
    row->setContentsMargins(0, inset, 0, inset);
    row->addStretch();
    // The order counts: the card joins the scene, its measured sizes are forgotten, and sizeHint
    // is read last, so the fixed size does not rest on a measurement taken earlier.
    card->setParent(scene.get());
    forgetMeasuredSizes(*card);
    card->setFixedSize(card->sizeHint());
    // The scene is now the card's Qt parent and deletes it. A unique_ptr still holding the card
    // would destroy it when this function ends and leave the scene empty.
    row->addWidget(card.release());
    row->addStretch();
    return scene;
}

RuzoviredIdentity sampleIdentity() {
    // The address matches the third sample attendee, so the signed-in person is one of the people
    // in the three-person meeting.
    return RuzoviredIdentity{"Hana Novak", "hana@orvik.example", std::nullopt};
}

namespace {

using CardSceneInstant = std::chrono::system_clock::time_point;
using CardSceneFactory = std::function<std::unique_ptr<QWidget>()>;

constexpr double cardSceneWidth = 520;
constexpr double cardSceneWideWidth = 600;
// Two minutes before the start, shared by the nudge and permission cards.
constexpr double cardSceneSecondsToStart = 120;
// 12 minutes 41 seconds: 12 * 60 + 41.
constexpr int cardSceneElapsed = 761;
constexpr const char* cardSceneKind = "surface kind: floating panel (HaloPanel), not the tray menu";

// Tue 29 Jul 2025, 13:30-14:30 UTC: the sample meeting of every card, as the pre-meeting cards show it.
const CardSceneInstant cardSceneStart = CardSceneInstant(std::chrono::seconds(1'753'795'800));
// Depends on cardSceneStart being defined above it, as these constants are initialised in file
// order.
const CardSceneInstant cardSceneEnd = cardSceneStart + std::chrono::hours(1);
// Tue 29 Jul 2025, 11:47 UTC: when the call of the call-consent face was detected.
const CardSceneInstant cardSceneCallDetectedAt = CardSceneInstant(std::chrono::seconds(1'753'789'620));

const ZoneCalendar& cardSceneCalendar() {
    // Built on first use and then shared, so the zone is looked up once.
    static const ZoneCalendar utc = *ZoneCalendar::named("UTC");
    return utc;
}

HaloCardEnvironment cardSceneEnvironment() {
    // The clock always answers the meeting's start, so a card that asks it for the current time
    // gets the same answer at any hour.
    return HaloCardEnvironment{[] { return cardSceneStart; }, cardSceneCalendar(), {}, nullptr};
}

template <typename Build>
CardSceneFactory framed(Build build) {
    // Takes a builder rather than a finished widget, since frame uses up the card it is given:
    // another call of the factory builds a new one. The builder is copied into the std::function,
    // so what it captures must be copyable.
    return [build] { return frame(build()); };
}

Snapshot::Surface cardScene(std::string name, double width, CardSceneFactory view,
                            std::vector<std::string> lines, std::vector<std::string> controls = {}) {
    // Goes in front of the given lines, so a scene passed none still states its surface kind.
    lines.insert(lines.begin(), cardSceneKind);
    return Snapshot::Surface{std::move(name), std::move(view), width, std::move(lines), std::move(controls)};
}

// Nudge and call offer --------------------------------------------------------------------------

HaloNudgeContent nudgeSceneContent(std::int64_t openCount) {
    HaloNudgeContent content;
    content.title = sampleTitle;
    content.secondsUntilStart = cardSceneSecondsToStart;
    content.recordAnswer = "Record";
    content.skipAnswer = "Don't record";
    // The one value the nudge scenes built here vary: 0 for the plain card, 3 for the one with the
    // chip.
    content.openCount = openCount;
    return content;
}

CardSceneFactory nudgeScene(HaloNudgeContent content) {
    return framed([content] {
        auto view = std::make_unique<HaloNudgeView>();
        view->setValue(content, {});
        return view;
    });
}

// Consent and countdown -------------------------------------------------------------------------

std::vector<RuzoviredMeeting::Attendee> consentSceneAttendees(std::size_t count) {
    std::vector<RuzoviredMeeting::Attendee> all{{"maja@lindqvist.example", "Maja Lindqvist"},
                                                {"oskar@lindqvist.example", "Oskar Berg"},
                                                {"hana@orvik.example", "Hana Novak"}};
    // Cuts the list from the back: 3 keeps all, 1 keeps the first entry. A count above 3 would not
    // fail but append blank attendees.
    all.resize(count);
    return all;
}

HaloConsentContent consentSceneContent(bool knownPlatform) {
    RuzoviredIdentity identity = sampleIdentity();
    std::optional<ConferencingPlatform> platform = ConferencingPlatform::zoom;
    // The unknown-platform case also drops the display name and, below, two of the three
    // attendees, so one scene covers the sparse form of the card.
    if (!knownPlatform) {
        identity.displayName.reset();
        platform.reset();
    }
    return HaloConsentContent{
        sampleTitle,  cardSceneStart, cardSceneEnd, consentSceneAttendees(knownPlatform ? 3 : 1),
        std::nullopt, identity,       platform,     cardSceneCalendar()};
}

CardSceneFactory consentScene(HaloConsentContent content) {
    return framed([content] {
        auto view = std::make_unique<HaloConsentView>(cardSceneEnvironment());
        view->setValue(content, {});
        return view;
    });
}

CardSceneFactory countdownScene() {
    return framed([] {
        auto view = std::make_unique<HaloCountdownView>(cardSceneEnvironment());
        view->setValue(
            HaloCountdownContent{3, cardSceneStart, std::nullopt, sampleIdentity(), cardSceneCalendar()});
        return view;
    });
}

// Pill ------------------------------------------------------------------------------------------

struct PillSceneCase {
    const char* name;
    // Decides title, marker and platform together: a calendar meeting takes the sample title and
    // the dot, otherwise the pill is titled Recording, with the orvik marker and zoom as its
    // platform.
    bool calendarMeeting;
    // False leaves elapsedSeconds unset, which gives the pill without a clock.
    bool elapsed;
    ChannelReading them;
    std::optional<HealthReason> degraded;
    bool hovered;
    std::vector<std::string> lines;
};

HaloPill pillSceneValue(const PillSceneCase& scene) {
    HaloPill pill;
    pill.title = scene.calendarMeeting ? sampleTitle : "Recording";
    pill.marker = scene.calendarMeeting ? HaloPill::Marker::dot : HaloPill::Marker::orvik;
    if (!scene.calendarMeeting) {
        pill.platform = ConferencingPlatform::zoom;
    }
    if (scene.elapsed) {
        pill.elapsedSeconds = cardSceneElapsed;
    }
    pill.readings = VUMeterReadings{ChannelReading::level(0.501F), scene.them};
    // The alert follows from the reading, so a silent case cannot be set up with its alert
    // missing.
    if (scene.them.kind() == ChannelReading::Kind::silent) {
        pill.silentChannel = SilentChannelAlert::Channel::them;
    }
    pill.degradedReason = scene.degraded;
    pill.isHovered = scene.hovered;
    // Set together with isHovered, so the scene shows the hovered pill with its extra content
    // already out.
    pill.isHoverContentVisible = scene.hovered;
    return pill;
}

CardSceneFactory pillSceneView(HaloPill pill) {
    return framed([pill] {
        auto view = std::make_unique<HaloPillView>();
        view->setValue(pill, {});
        return view;
    });
}

Snapshot::Surface pillScene(const PillSceneCase& scene) {
    const HaloPill pill = pillSceneValue(scene);
    std::vector<std::string> controls{"Stop"};
    // Only a hovered pill lists Pause: halo-pill names Stop alone, halo-pill-hover names Stop and
    // Pause.
    if (scene.hovered) {
        controls.emplace_back("Pause");
    }
    return cardScene(scene.name, cardSceneWidth, pillSceneView(pill), scene.lines, std::move(controls));
}

std::vector<PillSceneCase> pillSceneCases() {
    const auto level = ChannelReading::level(0.0316F);
    const auto silent = ChannelReading::silent();
    // Takes the sentence from pillSentence, so the line follows that text when it changes.
    const std::string outOfStepLine = "line: " + std::string(pillSentence(HealthReason::callAudioOutOfStep));
    // The first entry has to stay the plain recording pill, because pillView takes front() as its
    // base. Values follow the field order of PillSceneCase: name, calendar meeting, elapsed clock,
    // their reading, degraded reason, hover, lines.
    return {
        {"halo-pill", true, true, level, std::nullopt, false, {}},
        {"halo-pill-degraded",
         true,
         false,
         ChannelReading::unavailable(),
         HealthReason::systemChannelUnavailable,
         true,
         {"panel state: problem, a red reason while the session keeps running; no elapsed clock",
          "pause: drawn and disabled, the pause feature switch being off", "them channel: unavailable",
          "dot: still and warn-coloured, not pulsing green, since green means capture is running"}},
        {"halo-pill-out-of-step",
         true,
         false,
         level,
         HealthReason::callAudioOutOfStep,
         true,
         {"panel state: problem, call audio out of step while the session keeps running; no elapsed clock",
          "pause: drawn and disabled", "dot: still and warn-coloured", outOfStepLine}},
        {"halo-pill-hover", true, true, level, std::nullopt, true, {"pause: drawn and disabled"}},
        {"halo-pill-silent", true, true, silent, std::nullopt, false, {"platter tint: statusWarn"}},
        {"halo-pill-adhoc",
         false,
         true,
         level,
         std::nullopt,
         false,
         {"marker: orvik (no calendar meeting) in statusOk ink; its ripple is off under the snapshot "
          "renderer"}},
        {"halo-pill-adhoc-hover",
         false,
         true,
         level,
         std::nullopt,
         true,
         {"marker: orvik in statusOk ink", "pause: drawn and disabled"}},
        {"halo-pill-adhoc-silent",
         false,
         true,
         silent,
         std::nullopt,
         false,
         {"platter tint: statusWarn", "marker: orvik in statusWarn ink, still"}},
    };
}

// Stop, sent, updated ---------------------------------------------------------------------------

CardSceneFactory stopScene(HaloStopStage stage, bool calendarMeeting) {
    HaloStop stop;
    stop.title = sampleTitle;
    stop.elapsedSeconds = cardSceneElapsed;
    stop.stage = stage;
    // The title stays the same either way; this flag alone separates the cards of the two discard
    // scenes.
    stop.isCalendarMeeting = calendarMeeting;
    return framed([stop] {
        auto view = std::make_unique<HaloStopView>();
        view->setValue(stop, {});
        return view;
    });
}

CardSceneFactory sentScene(bool saved) {
    return framed([saved] {
        auto view = std::make_unique<HaloSentView>();
        view->setValue(saved);
        return view;
    });
}

CardSceneFactory updatedScene(std::vector<std::string> lines, std::function<double()> remaining) {
    return framed([lines, remaining] {
        auto view = std::make_unique<HaloUpdatedView>();
        view->setValue(HaloUpdatedView::Value{HaloUpdatedNote{"0.2.0", lines}, remaining, {}});
        return view;
    });
}

// Permission ------------------------------------------------------------------------------------

CardSceneFactory permissionScene(HealthReason reason) {
    // The two permission scenes differ in the reason alone; title and time to start are the shared
    // samples.
    const HaloPermissionPrompt prompt{"nw", sampleTitle, cardSceneSecondsToStart, reason};
    return framed([prompt] {
        auto view = std::make_unique<HaloPermissionView>();
        view->setValue(prompt, {});
        return view;
    });
}

const std::vector<std::string> stopDiscardLines{
    "platter tint: statusRisk, the only Halo surface that takes it",
    "dot: still and risk-coloured, since a pulse would draw the eye to the delete",
    "the deletion sentence is scoped to this recording",
    "weights: Discard prominentRisk (not the accent), Keep filled"};

// Works on a copy, so stopDiscardLines stays as it is for the plain discard scene.
std::vector<std::string> withLine(std::vector<std::string> lines, std::string line) {
    lines.push_back(std::move(line));
    return lines;
}

}  // namespace

std::function<std::unique_ptr<QWidget>()> pillView(int elapsedSeconds) {
    HaloPill pill = pillSceneValue(pillSceneCases().front());
    // Replaces the 761 seconds that the first case brings along; the rest of the pill stays that
    // of halo-pill.
    pill.elapsedSeconds = elapsedSeconds;
    return pillSceneView(pill);
}

std::vector<Snapshot::Surface> nudgeSurfaces() {
    std::vector<Snapshot::Surface> scenes;
    // The control names repeat the answers set in nudgeSceneContent; nothing here ties them
    // together, so change both at once. The lines are empty, which leaves just the surface kind.
    scenes.push_back(cardScene("halo-nudge", cardSceneWidth, nudgeScene(nudgeSceneContent(0)), {},
                               {"Record", "Don't record"}));
    return scenes;
}

std::vector<Snapshot::Surface> meetingSurfaces() {
    std::vector<Snapshot::Surface> scenes;
    scenes.push_back(
        cardScene("halo-consent", cardSceneWidth, consentScene(consentSceneContent(true)),
                  {"platform: the meeting's calendar join provider (zoom)",
                   "who-line: avatar and e-mail address; no workspace is named until pairing keeps its name"},
                  {"Record", "Don't record"}));
    scenes.push_back(cardScene("halo-consent-unknown-platform", cardSceneWidth,
                               consentScene(consentSceneContent(false)),
                               {"platform: none stored, so the card uses the generic word",
                                "who-line: the e-mail address only; the avatar takes its first letter"},
                               {"Record", "Don't record"}));
    scenes.push_back(cardScene("halo-countdown", cardSceneWidth, countdownScene(), {}));
    // The two offer scenes use the 600 width and differ in the platform: with zoom the accepting
    // control is listed as Record now, without a platform as Record.
    scenes.push_back(cardScene("halo-call-offer", cardSceneWideWidth,
                               nudgeScene(HaloNudgeContent::callOffer(ConferencingPlatform::zoom)), {},
                               {"Record now", "Not now"}));
    scenes.push_back(cardScene("halo-call-offer-browser", cardSceneWideWidth,
                               nudgeScene(HaloNudgeContent::callOffer(std::nullopt)), {},
                               {"Record", "Not now"}));
    // Shows a detected call instead of a calendar meeting, so the time comes from
    // cardSceneCallDetectedAt and not from cardSceneStart.
    scenes.push_back(cardScene("halo-call-consent", cardSceneWidth,
                               consentScene(HaloConsentContent::call(
                                   ConferencingPlatform::zoom, cardSceneCallDetectedAt, std::nullopt,
                                   sampleIdentity(), cardSceneCalendar(), std::nullopt)),
                               {}, {"Record", "Don't record"}));
    // Adds one surface per pill case, in table order, between the call consent and the stop cards.
    for (const auto& pill : pillSceneCases()) {
        scenes.push_back(pillScene(pill));
    }
    scenes.push_back(cardScene(
        "halo-stop", cardSceneWidth, stopScene(HaloStopStage::ask, false),
        {"panel state: recording; capture keeps running while the card asks",
         "platter tint: none, since an ordinary end of a call must not turn the panel red",
         "dot: the pill's own pulsing green, the session still being live",
         "weights: write-up prominent, keep recording filled, \"Discard\u2026\" ghost at the far edge"}));
    // The confirm stage of the same card; it shares its lines with the calendar variant below,
    // which adds one of its own.
    scenes.push_back(cardScene("halo-stop-discard", cardSceneWidth, stopScene(HaloStopStage::confirm, false),
                               stopDiscardLines));
    scenes.push_back(
        cardScene("halo-stop-discard-calendar", cardSceneWidth, stopScene(HaloStopStage::confirm, true),
                  withLine(stopDiscardLines,
                           "for a calendar meeting the body ends by saying the meeting stays in Orvik")));
    scenes.push_back(cardScene("halo-sent", cardSceneWidth, sentScene(false),
                               {"shown on stop, not on upload completion; the transfer runs behind it",
                                "lifetime: 4 s, then the panel leaves",
                                "dot: the quietest ink and still, capture having just ended"}));
    scenes.push_back(
        cardScene("halo-sent-saved", cardSceneWidth, sentScene(true),
                  {"shown after the name card's Save: the same 4 s receipt, worded for the save"}));
    // The function answers 0.62 each time, so the lifetime hairline does not move between
    // renderings.
    scenes.push_back(cardScene(
        "halo-updated-lines", cardSceneWidth,
        updatedScene({"Meetings you skip stay skipped after a restart",
                      "The recording pill shows when call audio drifts", "Uploads resume where they stopped"},
                     [] { return 0.62; }),
        {"shown once per new version at the next quiet poll tick; never while recording and never within "
         "2 min of a meeting",
         "lifetime: 8 s along the hairline; hover holds it",
         "the lines are sample text; the build takes them from the version's what's-new list"}));
    // The empty list of lines goes with the note's one-row shape; the remaining-time function is
    // left empty as well.
    scenes.push_back(cardScene("halo-updated-plain", cardSceneWidth, updatedScene({}, {}),
                               {"without what's-new lines the note is one row in the sent row's shape",
                                "lifetime: 4 s, then the panel leaves"}));
    return scenes;
}

std::vector<Snapshot::Surface> permissionSurfaces() {
    std::vector<Snapshot::Surface> scenes;
    // No control names are passed, so the buttons are mentioned in the lines alone.
    scenes.push_back(cardScene(
        "halo-perm", cardSceneWidth, permissionScene(HealthReason::micPermissionMissing),
        {"platter tint: statusWarn",
         "panel state: not armed; the arming step refuses a red check, which is why this card exists",
         "the problem sentence is the health reason's own",
         "weights: \"Open Settings\" prominent, \"Don't record\" quiet (the nudge's own verb)"}));
    scenes.push_back(cardScene(
        "halo-perm-call-audio", cardSceneWidth, permissionScene(HealthReason::audioCapturePermissionMissing),
        {"platter tint: statusWarn",
         "panel state: armed; call audio is amber, so the meeting still arms and this card takes the "
         "two-minute capsule's slot",
         "the problem sentence is the health reason's own",
         "weights: \"Allow\" prominent, \"Don't record\" quiet",
         "\"Allow\" asks for the permission first and opens the settings pane only if it is still off",
         "\"Don't record\" is the capsule's own sticky skip"}));
    // The nudge again, with 3 open items to bring up the chip and the 600 width in place of 520.
    scenes.push_back(
        cardScene("halo-nudge-chip", cardSceneWideWidth, nudgeScene(nudgeSceneContent(3)),
                  {"the chip counts open items not done and not snoozed this session and is hidden at 0",
                   "a click on the chip opens the checklist and records, skips or answers nothing"},
                  {"Record", "Don't record"}));
    return scenes;
}

}  // namespace ruzovired::HaloCardScenes
