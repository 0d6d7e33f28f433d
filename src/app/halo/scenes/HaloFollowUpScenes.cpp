/*
 * Builds the snapshot surfaces for three follow-up cards from constants alone, so repeated runs
 * get the same input. Fixture functions fill the card values, and the surface functions pair each
 * value with a name, a width, descriptive lines and a builder lambda. The lambda owns a copy of
 * its value and creates the widget only when called, passing it through HaloCardScenes::frame, so
 * a surface stays usable after the function that made it returns. The views get empty action sets,
 * and the classify view also gets a fixed clock and a UTC calendar.
 */
#include "halo/scenes/HaloFollowUpScenes.h"

#include <chrono>

#include <QtWidgets/QWidget>

#include "halo/cards/HaloCardEnvironment.h"
#include "halo/cards/checklist/HaloChecklistView.h"
#include "halo/cards/classify/ClassifyCard.h"
#include "halo/cards/classify/ClassifyCardView.h"
#include "halo/cards/stuck/HaloStuckView.h"
#include "halo/scenes/HaloCardScenes.h"
#include "library/fixture/LibraryFixture.h"
#include "notifications/rows/ZoneCalendar.h"

namespace ruzovired::HaloFollowUpScenes {

namespace {

using FollowUpInstant = std::chrono::system_clock::time_point;

// Also the width of the stuck scenes, so a change here resizes both families.
constexpr double classifySceneWidth = 520;
constexpr double checklistSceneWidth = 600;
constexpr const char* followUpDealPath = "/deals?deal=d2000000-0000-4000-8000-000000000001";
// Goes in as the first descriptive line of every surface built here, ahead of the scene's own
// lines.
constexpr const char* followUpSceneKind = "surface kind: floating panel (HaloPanel), not the tray menu";

// Seconds since the Unix epoch: 1,753,789,620 is 29 July 2025, 11:47:00 UTC.
const FollowUpInstant classifyRecordedAt = FollowUpInstant(std::chrono::seconds(1'753'789'620));
// 2,640 s is 44 minutes, which puts the stop at 12:31:00 UTC. It is computed from
// classifyRecordedAt and so must stay below it, since constants in one source file are initialised
// in order of definition.
const FollowUpInstant classifyStoppedAt = classifyRecordedAt + std::chrono::seconds(2'640);

// Looks the zone up on the first call and keeps it until the program ends, so the returned
// reference stays valid for every view. The lookup result is dereferenced without a check, so the
// name must be one that ZoneCalendar::named knows.
const ZoneCalendar& followUpCalendar() {
    static const ZoneCalendar utc = *ZoneCalendar::named("UTC");
    return utc;
}

// Order matters: classifySceneFields selects the first entry when a scene needs a chosen deal, so
// putting another deal first changes the "halo-classify-deal" scene.
std::vector<RuzoviredDeal> classifySceneDeals() {
    return {
        {"c1000000-0000-4000-8000-000000000001", "Lindqvist Food renewal 2026", "Lindqvist Food",
         std::nullopt},
        {"c1000000-0000-4000-8000-000000000002", "Berg Logistics pilot", "Berg Logistics", std::nullopt},
        {"c1000000-0000-4000-8000-000000000003", "Novak Bakeries expansion", "Novak Bakeries", std::nullopt}};
}

// The three parameters are all that differs between the classify scenes; identifier, times, name
// and deals are the same for each. classifySurfaces relies on this when it rebuilds the fields
// from a finished card.
ClassifyCard::Fields classifySceneFields(AdhocMeetingType type, bool dealSelected, bool discardConfirm) {
    ClassifyCard::Fields fields;
    fields.externalId = "adhoc-00000000-0000-0000-0000-000000000000";
    fields.recordedAt = classifyRecordedAt;
    fields.stoppedAt = classifyStoppedAt;
    fields.name = "Local transcription test meeting";
    fields.selectedType = type;
    fields.deals = classifySceneDeals();
    // Runs after the deals are filled in, because front() on an empty list is undefined. The
    // selection is therefore one of the offered deals, here "Lindqvist Food renewal 2026"; without
    // it selectedDeal keeps its default.
    if (dealSelected) {
        fields.selectedDeal = fields.deals.front();
    }
    fields.discardConfirmShown = discardConfirm;
    return fields;
}

// Several neighbouring parameters are strings, so the compiler won't catch a swap: the source date
// comes before the due date, and the text before the quote. Pass std::nullopt where a whisper has
// no speaker or no due date.
Whisper checklistWhisper(Whisper::Kind kind, std::optional<std::string> speaker, std::string sourceDate,
                         std::optional<std::string> due, Whisper::Ref ref, std::int64_t rank,
                         std::string text, std::string quote) {
    Whisper whisper;
    whisper.kind = kind;
    whisper.text = std::move(text);
    whisper.quote = std::move(quote);
    whisper.speaker = std::move(speaker);
    whisper.sourceDate = std::move(sourceDate);
    whisper.due = std::move(due);
    whisper.ref = std::move(ref);
    whisper.rank = rank;
    return whisper;
}

// The ranks 1 to 4 follow the list order. The second entry's task reference is repeated in
// checklistFixture to mark it done, so the two must change together. Only the two overdue entries
// carry a due date, and only the first entry refers to a signal instead of a task.
std::vector<Whisper> checklistWhispers() {
    using Kind = Whisper::Kind;
    using Ref = Whisper::Ref;
    return {
        checklistWhisper(Kind::dealRisk, "Oskar Berg", "2025-07-23", std::nullopt,
                         Ref::signal("c2000000-0000-4000-8000-000000000001"), 1,
                         "Oskar said the budget may move to next quarter.",
                         "If finance pushes back, this slips to Q4."),
        checklistWhisper(Kind::overdueCommitment, std::nullopt, "2025-07-16", "2025-07-18",
                         Ref::task("c2000000-0000-4000-8000-000000000002"), 2,
                         "You promised to send the revised price sheet.",
                         "I'll send the new price sheet by Friday."),
        checklistWhisper(Kind::overdueCommitment, std::nullopt, "2025-07-23", "2025-07-25",
                         Ref::task("c2000000-0000-4000-8000-000000000003"), 3,
                         "You offered a call with the logistics lead.",
                         "Let me set up a call with our logistics lead."),
        checklistWhisper(Kind::droppedCommitment, "Maja Lindqvist", "2025-07-16", std::nullopt,
                         Ref::task("c2000000-0000-4000-8000-000000000004"), 4,
                         "Maja was to share last year's order volumes.",
                         "I'll dig out last year's volumes for you."),
    };
}

// Makes a new ClassifyCard from the fields on each call, so views built from the same scene share
// no card state.
std::unique_ptr<QWidget> classifySceneView(const ClassifyCard::Fields& fields) {
    // The clock lambda returns the stop time, so for this card "now" is the moment the recording
    // ended, whatever the machine's clock says.
    auto view = std::make_unique<ClassifyCardView>(
        HaloCardEnvironment{[] { return classifyStoppedAt; }, followUpCalendar(), {}, nullptr});
    view->setValue(std::make_shared<ClassifyCard>(fields), {}, std::string("Orvik"));
    return HaloCardScenes::frame(std::move(view));
}

// Takes the lines by value so that it can put the shared surface kind first and then move them
// into the surface. The builder captures its own copy of the checklist, as the caller's is a
// temporary.
Snapshot::Surface checklistScene(std::string name, const HaloChecklist& checklist,
                                 std::vector<std::string> lines) {
    lines.insert(lines.begin(), followUpSceneKind);
    return Snapshot::Surface{std::move(name),
                             [checklist] {
                                 auto view = std::make_unique<HaloChecklistView>();
                                 view->setValue(checklist, {});
                                 return HaloCardScenes::frame(std::move(view));
                             },
                             checklistSceneWidth,
                             std::move(lines),
                             {}};
}

}  // namespace

// Covers three states: nothing chosen, a deal meeting with its deal chosen, and nothing chosen
// with the discard confirmation up. The names become the surface names in classifySurfaces.
std::vector<std::pair<std::string, std::shared_ptr<ClassifyCard>>> classifyFixtures() {
    return {
        {"halo-classify",
         std::make_shared<ClassifyCard>(classifySceneFields(AdhocMeetingType::adhoc, false, false))},
        {"halo-classify-deal",
         std::make_shared<ClassifyCard>(classifySceneFields(AdhocMeetingType::deal, true, false))},
        {"halo-classify-discard-confirm",
         std::make_shared<ClassifyCard>(classifySceneFields(AdhocMeetingType::adhoc, false, true))},
    };
}

// Fill the whispers, the item count and the done list before asking the checklist for its open
// count, because a count taken earlier would not reflect them.
HaloChecklist checklistFixture() {
    HaloChecklist checklist;
    checklist.nudge.meetingExternalId = "halo-fixture";
    checklist.nudge.title = HaloCardScenes::sampleTitle;
    checklist.nudge.secondsUntilStart = 300;
    checklist.nudge.whispers = checklistWhispers();
    checklist.nudge.openItemCount = 7;
    checklist.nudge.openPath = followUpDealPath;
    // Must equal the reference of the second whisper in checklistWhispers; with any other id that
    // row would not be the one marked done.
    checklist.done = {Whisper::Ref::task("c2000000-0000-4000-8000-000000000002")};
    // The nudge's count is the checklist's own, so the chip and the card agree.
    checklist.nudge.openCount = checklist.openCount();
    return checklist;
}

// Starts from checklistFixture, so the error flag is the only difference between the two scenes
// and a change to the plain one carries over.
HaloChecklist checklistErrorFixture() {
    HaloChecklist checklist = checklistFixture();
    checklist.showsError = true;
    return checklist;
}

// Takes each card from classifyFixtures, reads its structural lines, and then describes the same
// state again as plain fields for the builder. The fixture cards themselves are never handed to a
// view.
std::vector<Snapshot::Surface> classifySurfaces() {
    std::vector<Snapshot::Surface> scenes;
    for (const auto& [name, card] : classifyFixtures()) {
        std::vector<std::string> lines{followUpSceneKind,
                                       "shown after the \"Sent to Orvik\" receipt, never instead of it",
                                       "the panel card's own ClassifyCard and verbs; only the face differs"};
        // Appended after the three fixed lines, so those stay at the top whatever the card
        // reports.
        const auto structural = card->structuralLines();
        lines.insert(lines.end(), structural.begin(), structural.end());
        // Only the presence of a deal is carried over, not which one. That is enough here because
        // classifySceneFields picks the first deal again: "halo-classify-deal" gives the deal
        // type, true and false, and so the same fields as its fixture.
        ClassifyCard::Fields fields = classifySceneFields(
            card->selectedType(), card->selectedDeal().has_value(), card->discardConfirmShown());
        scenes.push_back(Snapshot::Surface{
            name, [fields] { return classifySceneView(fields); }, classifySceneWidth, std::move(lines), {}});
    }
    return scenes;
}

// The local lambda does for a library row what checklistScene does for a checklist: kind line
// first, then a builder that owns its recording.
std::vector<Snapshot::Surface> stuckSurfaces() {
    const auto stuck = [](std::string name, LibraryRow row, std::vector<std::string> lines) {
        lines.insert(lines.begin(), followUpSceneKind);
        const HaloStuckRecording recording{std::move(row), 1};
        return Snapshot::Surface{std::move(name),
                                 [recording] {
                                     auto view = std::make_unique<HaloStuckView>();
                                     view->setValue(recording, {});
                                     return HaloCardScenes::frame(std::move(view));
                                 },
                                 classifySceneWidth,
                                 std::move(lines),
                                 {}};
    };
    // Both rows come from LibraryFixture, so a change to those rows also changes these scenes and
    // may make the descriptive lines wrong.
    return {
        stuck("halo-stuck", LibraryFixture::uploadFailedRow(),
              {"platter tint: statusWarn", "dot: still, the recording having already stopped",
               "the row is the library fixture's upload-failed row",
               "reassurance before the explanation: the audio is safe, then what failed",
               "weights: \"Retry upload\" prominent, \"Open Meetings\u2026\" filled, \"Later\" ghost at the "
               "far edge"}),
        stuck("halo-stuck-refused", LibraryFixture::uploadRemintRefusedRow(),
              {"platter tint: statusWarn", "no \"Retry upload\", since the row says the re-link was refused",
               "weights: \"Open Meetings\u2026\" promoted to prominent, \"Later\" ghost at the far edge",
               "the sentence is the upload-retry gate's own"}),
    };
}

// Each scene calls its own fixture function, so the two hold separate checklists. The descriptive
// lines are plain text that nothing here checks against the fixture, so edit them along with it.
std::vector<Snapshot::Surface> checklistSurfaces() {
    return {
        checklistScene(
            "halo-checklist", checklistFixture(),
            {"rows in the server's order, never re-sorted, at most 5",
             "row 2 ticked this session: struck through, actions gone, byline ending \"done today\"",
             "every row's \"Open task\" / \"Open deal\" link is the meeting's open path",
             "with 7 open items the footer counts the 2 past the cap"}),
        checklistScene("halo-checklist-error", checklistErrorFixture(),
                       {"a done or snooze failed to save and the card says so inline"}),
    };
}

}  // namespace ruzovired::HaloFollowUpScenes
