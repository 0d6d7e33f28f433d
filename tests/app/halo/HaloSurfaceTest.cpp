/*
 * Pins the rules a Halo surface answers about itself: what keeps it valid, which meeting or call
 * it concerns, what may replace it, how it is logged and when two are equal. The helpers build
 * payloads with fixed contents, so two results differ only by the arguments given or by a field a
 * test changes afterwards. Each payload converts to a HaloSurface, and the tables then put the
 * same questions to every row. The last test looks inside one payload, the checklist, at its count
 * and its visible rows.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "halo/HaloSurface.h"

namespace ruzovired {
namespace {

using SurfaceAuthority = HaloSurface::PollAuthority;
using SurfaceAuthorityCase = HaloSurface::PollAuthority::Case;
using SurfaceStep = HaloOnboarding::Step;

// The parse result is dereferenced during static initialisation, before any test runs, so the
// literal has to stay a well-formed UUID.
const Uuid surfaceCallId = *Uuid::parse("6F1C0D5E-2B8A-4C3D-9E7F-A1B2C3D4E5F6");

// The title and the 90 seconds are constant, so two nudges with the same id compare equal until a
// test changes a field.
HaloNudge surfaceNudge(std::string id) {
    HaloNudge nudge;
    nudge.meetingExternalId = std::move(id);
    nudge.title = "Standup";
    nudge.secondsUntilStart = 90;
    return nudge;
}

// The card stays unset here. Tests that need a consent opened from a nudge set it themselves,
// since that alone turns the consent into a corner card.
HaloConsent surfaceConsent(bool answersGate) {
    HaloConsent consent;
    consent.meetingExternalId = "meeting-1";
    consent.title = "Standup";
    consent.answersConsentGate = answersGate;
    return consent;
}

// The time point is a fixed default and not the current time; otherwise two countdowns built one
// after the other could differ for a reason no test intends.
HaloCountdown surfaceCountdown(HaloConsent consent, std::int64_t remaining) {
    return HaloCountdown{std::move(consent), remaining, std::chrono::system_clock::time_point{}};
}

HaloCallConsent surfaceCallConsent(bool fromOffer) {
    HaloCallConsent consent{surfaceCallId};
    consent.fromOffer = fromOffer;
    return consent;
}

HaloOnboarding surfaceOnboarding(SurfaceStep step) {
    return HaloOnboarding{std::move(step)};
}

// A classify card stands here for the model's shared card object: only its identity matters to the
// surface, and the text behind it plays the card's contents.
std::shared_ptr<ClassifyCard> surfaceCard(const std::shared_ptr<std::string>& contents) {
    // The aliasing constructor shares ownership with the string while pointing at its address
    // under the other type. The string's own control block frees it, so lifetime is right, but the
    // pointer may only be compared and never dereferenced as a card. Two strings give two
    // addresses, hence two identities, whatever their text.
    return std::shared_ptr<ClassifyCard>(contents, reinterpret_cast<ClassifyCard*>(contents.get()));
}

// The order of the workspaces is kept as given, which the equality test below relies on.
HaloSignIn surfacePicking(std::vector<RuzoviredOrg> orgs) {
    HaloSignIn signIn;
    signIn.phase = SignInView::Phase::pickOrg(std::move(orgs));
    return signIn;
}

// The text is the same for each whisper, so the ref is what tells them apart.
Whisper surfaceWhisper(Whisper::Ref ref) {
    Whisper whisper;
    whisper.text = "Send the proposal";
    whisper.ref = std::move(ref);
    return whisper;
}

// The fields of a row are positional: authority, meeting, call, yields, corner. An empty brace
// pair in the call's place means no call id.
TEST(HaloSurfaceRules, EachSurfaceAnswersItsAuthorityMeetingCallCornerAndYield) {
    struct Case {
        const char* name;
        HaloSurface surface;
        SurfaceAuthority authority;
        std::optional<std::string> meetingExternalId;
        std::optional<Uuid> callId;
        bool yields;
        bool corner;
    };
    // Same consent as the helper's, now opened from a nudge: it asks the meeting's question and
    // sits in the corner.
    auto inCard = surfaceConsent(false);
    inCard.card = surfaceNudge("meeting-1");
    // Only a title is set, with no meeting, so the recording is expected to report no meeting id.
    HaloRecording unplanned;
    unplanned.title = "Call";
    // Carries a call id but no meeting. The note built from it still reports no unplanned call:
    // among these rows only the offer and the call consent name one.
    const RecordingAutoStop unplannedStop{AutoStopReason::callEnded, surfaceCallId, std::nullopt, "Zoom"};
    // The authority depends on more than the type. A consent answering the gate has the gate's
    // authority, but once wrapped in a countdown it becomes the meeting's question. Onboarding
    // counts as signing in for its first two steps and turns recomputable, and yielding, from
    // permissions on. Recomputable does not imply yielding: the nudge and the permission prompt
    // are recomputable and hold their place against an unplanned call. A call consent is a corner
    // card only when it came from an offer.
    const std::vector<Case> cases = {
        {"nudge",
         surfaceNudge("meeting-1"),
         SurfaceAuthority::of(SurfaceAuthorityCase::recomputable),
         "meeting-1",
         {},
         false,
         true},
        {"consent answering the gate",
         surfaceConsent(true),
         SurfaceAuthority::of(SurfaceAuthorityCase::consentGate),
         "meeting-1",
         {},
         false,
         false},
        {"consent from a card",
         inCard,
         SurfaceAuthority::meetingQuestion("meeting-1"),
         "meeting-1",
         {},
         false,
         true},
        {"countdown of the gate's consent",
         surfaceCountdown(surfaceConsent(true), 3),
         SurfaceAuthority::meetingQuestion("meeting-1"),
         "meeting-1",
         {},
         false,
         false},
        {"recording of an unplanned call",
         unplanned,
         SurfaceAuthority::of(SurfaceAuthorityCase::sessionRunning),
         std::nullopt,
         {},
         false,
         false},
        {"call offer", HaloCallOffer{surfaceCallId}, SurfaceAuthority::adhocCall(surfaceCallId), std::nullopt,
         surfaceCallId, false, true},
        {"call consent opened directly", surfaceCallConsent(false),
         SurfaceAuthority::adhocCall(surfaceCallId), std::nullopt, surfaceCallId, false, false},
        {"call consent from an offer", surfaceCallConsent(true), SurfaceAuthority::adhocCall(surfaceCallId),
         std::nullopt, surfaceCallId, false, true},
        {"stuck upload",
         HaloStuckRecording{LibraryRow{surfaceCallId}, 1},
         SurfaceAuthority::of(SurfaceAuthorityCase::recomputable),
         std::nullopt,
         {},
         true,
         false},
        {"permission prompt",
         HaloPermissionPrompt{"meeting-2", "Review", 60},
         SurfaceAuthority::of(SurfaceAuthorityCase::recomputable),
         "meeting-2",
         {},
         false,
         false},
        {"checklist",
         HaloChecklist{surfaceNudge("meeting-3")},
         SurfaceAuthority::meetingQuestion("meeting-3"),
         "meeting-3",
         {},
         false,
         false},
        {"classify",
         HaloClassify{},
         SurfaceAuthority::of(SurfaceAuthorityCase::namingRecording),
         std::nullopt,
         {},
         false,
         false},
        {"sign-in",
         HaloSignIn{},
         SurfaceAuthority::of(SurfaceAuthorityCase::signingIn),
         std::nullopt,
         {},
         false,
         false},
        {"update note",
         HaloUpdatedNote{"2.1", {}},
         SurfaceAuthority::of(SurfaceAuthorityCase::recomputable),
         std::nullopt,
         {},
         true,
         false},
        {"onboarding at welcome",
         surfaceOnboarding(SurfaceStep::welcome()),
         SurfaceAuthority::of(SurfaceAuthorityCase::signingIn),
         std::nullopt,
         {},
         false,
         false},
        {"onboarding at sign-in",
         surfaceOnboarding(SurfaceStep::signIn(HaloSignIn{})),
         SurfaceAuthority::of(SurfaceAuthorityCase::signingIn),
         std::nullopt,
         {},
         false,
         false},
        {"onboarding at permissions",
         surfaceOnboarding(SurfaceStep::permissions(OnboardingGrants{})),
         SurfaceAuthority::of(SurfaceAuthorityCase::recomputable),
         std::nullopt,
         {},
         true,
         false},
        {"onboarding done",
         surfaceOnboarding(SurfaceStep::done(std::nullopt)),
         SurfaceAuthority::of(SurfaceAuthorityCase::recomputable),
         std::nullopt,
         {},
         true,
         false},
        {"auto-stop note of an unplanned call",
         HaloAutoStopNote{unplannedStop},
         SurfaceAuthority::of(SurfaceAuthorityCase::sessionRunning),
         std::nullopt,
         {},
         false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.surface.pollAuthority(), c.authority);
        EXPECT_EQ(c.surface.meetingExternalId(), c.meetingExternalId);
        EXPECT_EQ(c.surface.unplannedCallId(), c.callId);
        EXPECT_EQ(c.surface.yieldsToUnplannedCall(), c.yields);
        EXPECT_EQ(c.surface.isCornerCard(), c.corner);
    }
}

TEST(HaloSurfaceRules, TheLoggedKindFollowsTheCaseWithItsDefaultReason) {
    using Kind = LogEvent::HaloSurfaceKind;
    using Reason = LogEvent::HaloSurfaceReason;
    // The kind comes from the outer case, so a countdown logs as a countdown although it holds a
    // consent, and an auto-stop note logs the same way with a meeting as its reason is looked up
    // by kind alone.
    EXPECT_EQ(HaloSurface(surfaceNudge("m")).logKind(), Kind::nudge);
    EXPECT_EQ(HaloSurface(surfaceCountdown(surfaceConsent(false), 1)).logKind(), Kind::countdown);
    const RecordingAutoStop stop{AutoStopReason::callEnded, surfaceCallId, "meeting-1", std::nullopt};
    EXPECT_EQ(HaloSurface(HaloAutoStopNote{stop}).logKind(), Kind::autoStopped);
    struct Case {
        Kind kind;
        Reason reason;
    };
    // The default is chosen from the kind without seeing the payload, so a call consent gets the
    // offer's reason even if it was opened directly. A new kind needs a row here to have its
    // reason checked.
    const std::vector<Case> cases = {
        {Kind::nudge, Reason::poll},          {Kind::consent, Reason::card},
        {Kind::countdown, Reason::card},      {Kind::recording, Reason::recording},
        {Kind::callOffer, Reason::callOffer}, {Kind::callConsent, Reason::callOffer},
        {Kind::stuck, Reason::poll},          {Kind::permission, Reason::poll},
        {Kind::checklist, Reason::card},      {Kind::classify, Reason::recording},
        {Kind::signIn, Reason::other},        {Kind::updated, Reason::poll},
        {Kind::onboarding, Reason::other},    {Kind::autoStopped, Reason::recording},
    };
    for (const auto& c : cases) {
        // The rows have no name, so the kind's number is printed to identify the one that failed.
        EXPECT_EQ(HaloSurface::defaultReason(c.kind), c.reason) << static_cast<int>(c.kind);
    }
}

TEST(HaloSurfaceRules, TheConsentGateAndARefusalTakeTheSlotOnlyFromWhatMayGiveItUp) {
    struct Case {
        const char* name;
        // Empty stands for a free slot, which both the gate and a refusal may take.
        std::optional<HaloSurface> shown;
        bool gateMayReplace;
        bool refusalMayTake;
    };
    // The two answers part in one row only: a consent already answering the gate may be replaced
    // by the gate's next question, but a refusal may not take its slot. The same consent inside a
    // countdown is protected from both. Onboarding protects its welcome and sign-in steps and
    // gives way from permissions on, as it does for an unplanned call.
    const std::vector<Case> cases = {
        {"nothing shown", std::nullopt, true, true},
        {"nudge", surfaceNudge("m"), true, true},
        {"stuck upload", HaloStuckRecording{LibraryRow{surfaceCallId}, 2}, true, true},
        {"permission prompt", HaloPermissionPrompt{}, true, true},
        {"update note", HaloUpdatedNote{}, true, true},
        {"consent answering the gate", surfaceConsent(true), true, false},
        {"other consent", surfaceConsent(false), false, false},
        {"onboarding at welcome", surfaceOnboarding(SurfaceStep::welcome()), false, false},
        {"onboarding at sign-in", surfaceOnboarding(SurfaceStep::signIn(HaloSignIn{})), false, false},
        {"onboarding at permissions", surfaceOnboarding(SurfaceStep::permissions(OnboardingGrants{})), true,
         true},
        {"onboarding done", surfaceOnboarding(SurfaceStep::done("Next")), true, true},
        {"countdown", surfaceCountdown(surfaceConsent(true), 1), false, false},
        {"recording", HaloRecording{}, false, false},
        {"call offer", HaloCallOffer{surfaceCallId}, false, false},
        {"call consent", surfaceCallConsent(true), false, false},
        {"checklist", HaloChecklist{surfaceNudge("m")}, false, false},
        {"classify", HaloClassify{}, false, false},
        {"sign-in", HaloSignIn{}, false, false},
        {"auto-stop note",
         HaloAutoStopNote{RecordingAutoStop{AutoStopReason::meetingOver, surfaceCallId, "m", std::nullopt}},
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HaloSurface::consentGateMayReplace(c.shown), c.gateMayReplace);
        EXPECT_EQ(HaloSurface::refusalMayTakeSlot(c.shown), c.refusalMayTake);
    }
}

TEST(HaloSurfaceEquality, SurfacesAreEqualAsTheSameCaseWithEqualPayloads) {
    // Two separate strings with the same text, so a comparison by contents and one by identity
    // would give different answers.
    const auto contents = std::make_shared<std::string>("Acme intro");
    const auto sameContents = std::make_shared<std::string>("Acme intro");
    const HaloClassify classify{surfaceCard(contents)};
    // The copy shares the card's pointer and does not duplicate the contents, so the edit that
    // follows is visible through both and they stay equal.
    const HaloClassify beforeEdit = classify;
    *contents = "Acme intro call";  // the user edits the card in place

    // The same two refs in opposite order. The checklists holding them must be equal, since done
    // is a matter of membership and not of sequence.
    const auto doneOrder = HaloChecklist::Refs{Whisper::Ref::task("t1"), Whisper::Ref::signal("s1")};
    const auto doneReordered = HaloChecklist::Refs{Whisper::Ref::signal("s1"), Whisper::Ref::task("t1")};
    const RuzoviredOrg acme{"org-1", "Acme", "owner", true};
    const RuzoviredOrg globex{"org-2", "Globex", "member", false};
    auto inCard = surfaceConsent(false);
    inCard.card = surfaceNudge("meeting-1");
    auto laterNudge = surfaceNudge("meeting-1");
    // Half a second less than the helper's 90 is enough to make the nudges unequal, so each tick
    // counts as a change of surface.
    laterNudge.secondsUntilStart = 89.5;

    struct Case {
        const char* name;
        HaloSurface left;
        HaloSurface right;
        bool equal;
    };
    // Nested parts take part in the comparison: a consent's card, a countdown's remaining seconds
    // and an upload's failed count each break equality alone. Workspaces compare in order, unlike
    // the checklist's done refs. A missing closing line and an empty one are different states.
    const std::vector<Case> cases = {
        {"a countdown against the consent it wraps", surfaceCountdown(surfaceConsent(true), 3),
         surfaceConsent(true), false},
        {"a countdown one second less", surfaceCountdown(surfaceConsent(true), 3),
         surfaceCountdown(surfaceConsent(true), 2), false},
        {"a nudge whose seconds ticked", surfaceNudge("meeting-1"), laterNudge, false},
        {"consents differing only in their card", surfaceConsent(false), inCard, false},
        {"classify on one card edited in place", classify, beforeEdit, true},
        {"classify on two cards with the same contents", HaloClassify{surfaceCard(sameContents)},
         HaloClassify{surfaceCard(std::make_shared<std::string>(*sameContents))}, false},
        {"checklist with done reordered", HaloChecklist{surfaceNudge("m"), doneOrder},
         HaloChecklist{surfaceNudge("m"), doneReordered}, true},
        {"sign-in with workspaces reordered", surfacePicking({acme, globex}), surfacePicking({globex, acme}),
         false},
        {"stuck upload whose failed count grew", HaloStuckRecording{LibraryRow{surfaceCallId}, 1},
         HaloStuckRecording{LibraryRow{surfaceCallId}, 2}, false},
        {"onboarding done without a line against an empty one",
         surfaceOnboarding(SurfaceStep::done(std::nullopt)), surfaceOnboarding(SurfaceStep::done("")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.left == c.right, c.equal);
        // Repeats the comparison with both sides wrapped, the form a slot that may be empty takes,
        // and expects the same answer.
        EXPECT_EQ(std::optional<HaloSurface>(c.left) == std::optional<HaloSurface>(c.right), c.equal);
    }
    EXPECT_NE(std::optional<HaloSurface>(), std::optional<HaloSurface>(surfaceNudge("m")));
}

TEST(HaloChecklistRows, OpenCountAndRowsLeaveOutWhatIsDoneOrSnoozed) {
    HaloChecklist checklist{surfaceNudge("m")};
    checklist.nudge.openItemCount = 5;
    checklist.nudge.openPath = "/meetings/m";
    checklist.nudge.whispers = {surfaceWhisper(Whisper::Ref::task("a")),
                                surfaceWhisper(Whisper::Ref::task("b")),
                                surfaceWhisper(Whisper::Ref::signal("c"))};
    // One done ref belongs to no whisper of this nudge, to show that such a ref adds no row.
    checklist.done = {Whisper::Ref::task("a"), Whisper::Ref::task("elsewhere")};
    checklist.snoozed = {Whisper::Ref::task("b")};
    checklist.inFlight = Whisper::Ref::signal("c");
    // Three refs are marked done or snoozed, but the count falls by two, from 5 to 3; subtracting
    // every mark would give 2.
    EXPECT_EQ(checklist.openCount(), 3);
    const auto rows = checklist.rows();
    ASSERT_EQ(rows.size(), 2U);
    // The item marked done keeps its row, flagged as done, while the snoozed one between them
    // disappears. The two flags are done and in flight, so the second row is the whisper still
    // being worked on.
    EXPECT_EQ(rows[0], (HaloChecklist::Row{checklist.nudge.whispers[0], true, false, "/meetings/m"}));
    EXPECT_EQ(rows[1], (HaloChecklist::Row{checklist.nudge.whispers[2], false, true, "/meetings/m"}));

    // The refs marked done and snoozed now outnumber the open items, and the count stops at zero
    // without going negative.
    checklist.nudge.openItemCount = 0;
    checklist.snoozed = {Whisper::Ref::task("b"), Whisper::Ref::task("a"), Whisper::Ref::signal("c")};
    EXPECT_EQ(checklist.openCount(), 0);
    // The first whisper is both done and snoozed here; snoozing wins and its row goes too.
    EXPECT_TRUE(checklist.rows().empty());
}

}  // namespace
}  // namespace ruzovired
