#include "app/model/ModelTestFixture.h"
#include "consent/FirstRunState.h"
#include "menubar/RecordNowHotKey.h"
#include "menubar/StatusItemStartup.h"
#include "menubar/doubles/RecordingMenuBar.h"
#include "upload/PendingUploadCopy.h"

namespace ruzovired::testing {
namespace {

UpcomingMeetingRow startupRow(std::string id, std::string title) {
    UpcomingMeetingRow row;
    row.meetingExternalId = std::move(id);
    row.title = std::move(title);
    row.timeLabel = "10:00";
    return row;
}

// The status item over doubles of the menu bar: the controller keeps the closures it was given.
class StatusItemStartupTest : public ModelTestFixture {
  protected:
    std::shared_ptr<RecordingStatusItemController> start(MenuBarModel& built) {
        const auto controller = StatusItemStartup::start(
            built, {RecordingStatusItemController::factory(controllers), hotKeys, main, [] { return true; }});
        EXPECT_EQ(controllers->size(), 1u);
        EXPECT_EQ(controller, controllers->front());
        return controllers->front();
    }

    std::shared_ptr<std::vector<std::shared_ptr<RecordingStatusItemController>>> controllers =
        std::make_shared<std::vector<std::shared_ptr<RecordingStatusItemController>>>();
    std::shared_ptr<RecordingHotKeyRegistrar> hotKeys = std::make_shared<RecordingHotKeyRegistrar>();
    RecordingHaloMenuSections sections;
};

TEST_F(StatusItemStartupTest, TheItemDrawsTheModelsStateAndEachClickBuildsTheMenuFromTheModel) {
    auto& built = build();
    menuSections = sections.build();
    sections.answer->next = HaloMenuMeetings::Next{{.id = "m-1"}, {}, {}, {}};
    built.setMeetings(MeetingListState::checked({startupRow("m-1", "Standup")}));
    built.setPromotedMeetingId("m-1");
    LibraryRow unsendable{*Uuid::parse("0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9")};
    unsendable.title = "Board review";
    built.setUnsendableNotice(unsendable);
    RuzoviredMeeting polled;
    polled.externalId = "m-1";
    built.setLastPolledMeetings({polled});
    const auto controller = start(built);

    built.setState(MenuBarState::recording);
    EXPECT_EQ(controller->state(), MenuBarState::recording);

    const HaloMenu menu = controller->makeMenu();
    EXPECT_EQ(menu.notice, PendingUploadCopy::unsendableLine("Board review"));
    EXPECT_FALSE(built.unsendableNotice().has_value()) << "the notice is mentioned once";
    ASSERT_TRUE(menu.status.armedMeeting.has_value());
    EXPECT_EQ(menu.status.armedMeeting->id, "m-1");
    EXPECT_TRUE(menu.status.nextShownInList);
    EXPECT_EQ(menu.meetings, *sections.answer);
    EXPECT_TRUE(menu.clock.ticking) << "a next meeting counts down";
    EXPECT_TRUE(menu.testBuild);
    menu.actions.onRecordMeeting();
    const auto shown = built.haloSurface();
    ASSERT_TRUE(shown && shown->get<HaloConsent>()) << "the menu asks about the meeting it showed";
    EXPECT_EQ(shown->get<HaloConsent>()->meetingExternalId, "m-1");
    EXPECT_TRUE(logs.contains("halo menu built in ")) << "each build is timed";
    EXPECT_TRUE(logs.contains(" rows=1"));
}

TEST_F(StatusItemStartupTest, OpeningTheMenuReadsTheGrantsAgainAsBecomingActiveDoes) {
    auto& built = build();
    const auto controller = start(built);
    flows->calls.clear();

    for (int opening = 1; opening <= 2; ++opening) {
        controller->makeMenu();
        EXPECT_EQ(flows->count("refreshNotificationAuthorization"), static_cast<std::size_t>(opening));
        EXPECT_EQ(flows->count("refreshPermissionGrants"), static_cast<std::size_t>(opening));
    }
}

// A tray that keeps the menu reads it whenever it changed: those readings are no return of the user
// and leave the notice for the menu the user opens.
TEST_F(StatusItemStartupTest, AReadingAheadLeavesTheNoticeAndTheGrantsAndEachChangeOfTheMenuIsTold) {
    auto& built = build();
    LibraryRow unsendable{*Uuid::parse("0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9")};
    unsendable.title = "Board review";
    built.setUnsendableNotice(unsendable);
    const auto controller = start(built);
    flows->calls.clear();
    ASSERT_TRUE(controller->readMenu);

    const HaloMenu read = controller->readMenu();
    EXPECT_EQ(read.notice, PendingUploadCopy::unsendableLine("Board review"));
    EXPECT_TRUE(built.unsendableNotice().has_value()) << "left for the opening";
    EXPECT_EQ(flows->count("refreshPermissionGrants"), 0u);
    EXPECT_EQ(controller->makeMenu().notice, read.notice);
    EXPECT_FALSE(built.unsendableNotice().has_value());

    const int before = controller->menuChanges;
    built.setState(MenuBarState::recording);
    built.setMeetings(MeetingListState::checked({startupRow("m-1", "Standup")}));
    built.setPromotedMeetingId("m-1");
    EXPECT_EQ(controller->menuChanges - before, 3);
    built.setState(MenuBarState::recording);
    EXPECT_EQ(controller->menuChanges - before, 3) << "no change, nothing to tell";
}

TEST_F(StatusItemStartupTest, OnboardingAndARefusedActionOpenTheMenuOnlyOnTheNextLoopTurn) {
    auto& built = build();
    const auto controller = start(built);

    emit built.statusMenuRequested();
    // No meeting of that id is listed: the menu moved on, and no card can carry the refusal.
    controller->makeMenu().actions.onRecordChosenMeeting("m-9");
    EXPECT_TRUE(controller->calls.empty());
    main->drain();
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"openMenu", "openMenu"}));
}

TEST_F(StatusItemStartupTest, ACompletedSignInHandsTheItemWhetherTheFirstRunIsOver) {
    auto& built = build();
    const auto controller = start(built);
    emit built.signInCompleted();
    FirstRunState(*defaults).markComplete();
    emit built.signInCompleted();
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"signInCompleted false", "signInCompleted true"}));
}

TEST_F(StatusItemStartupTest, TheChordRunsRecordNowFromATableWithoutMeetingsAndATakenChordIsLogged) {
    auto& built = build();
    built.setLastError("Not paired — sign in before recording.");
    flows->adhocRefusal = "Not paired — sign in before recording.";
    HaloConsent gate;
    gate.meetingExternalId = "m-1";
    gate.answersConsentGate = true;
    built.setHaloSurface(HaloSurface(gate));
    const auto controller = start(built);
    const auto chord = hotKeys->handlers.find(std::string(RecordNowHotKey::chord));
    ASSERT_NE(chord, hotKeys->handlers.end());

    chord->second();
    EXPECT_EQ(flows->count("recordNowFromHalo"), 1u);
    main->drain();
    EXPECT_EQ(controller->calls, std::vector<std::string>{"openMenu"}) << "the refusal opens the menu";
    EXPECT_EQ(built.haloSurface(), std::optional(HaloSurface(gate))) << "the gate keeps its place";

    RecordingHotKeyRegistrar taken;
    taken.taken = {std::string(RecordNowHotKey::chord)};
    EXPECT_FALSE(RecordNowHotKey::install(taken, {}));
    EXPECT_TRUE(logs.contains("Ctrl+Alt+R could not be registered; another app may own the chord"));
}

TEST_F(StatusItemStartupTest, ASessionWithoutGlobalChordsGrabsNothingLogsItOnceAndNotesItOnTheRow) {
    struct Case {
        const char* name;
        bool available;
        bool grabbed;
        std::optional<std::string> note;
    };
    const std::vector<Case> cases = {
        {"X11 session", true, true, std::nullopt},
        {"Wayland session", false, false, std::string(RecordNowHotKey::unavailableNote)},
    };
    const std::string unavailableLine =
        "Ctrl+Alt+R is unavailable: a Wayland session passes no global key to applications";
    auto& built = buildPairedAndSettled();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logs.clear();
        hotKeys = std::make_shared<RecordingHotKeyRegistrar>();
        hotKeys->available = c.available;
        controllers->clear();
        const auto controller = start(built);

        EXPECT_EQ(hotKeys->handlers.contains(std::string(RecordNowHotKey::chord)), c.grabbed);
        EXPECT_EQ(logs.count(unavailableLine), c.available ? 0 : 1);
        EXPECT_FALSE(logs.contains("could not be registered")) << "nobody else owns the chord";
        const auto items = controller->makeMenu().items();
        const auto row = std::find_if(items.begin(), items.end(), [](const HaloMenuItem& item) {
            return item.key == rawValue(HaloMenuStatus::Row::recordNow);
        });
        ASSERT_NE(row, items.end());
        EXPECT_EQ(row->shortcut, RecordNowHotKey::chord) << "the chord still acts inside the open menu";
        EXPECT_EQ(row->subtitle, c.note);
    }
}

TEST_F(StatusItemStartupTest, AnItemGoneBeforeItsQueuedOpeningIsNotOpened) {
    auto& built = build();
    std::weak_ptr<RecordingStatusItemController> gone = start(built);
    emit built.statusMenuRequested();
    EXPECT_EQ(main->pending(), 1u) << "the opening waits for the next loop turn";
    controllers->clear();
    EXPECT_TRUE(gone.expired()) << "nothing but the test held the item";
    EXPECT_EQ(main->drain(), 1u) << "the queued opening still runs, and finds no item";
    EXPECT_EQ(main->pending(), 0u);
}

}  // namespace
}  // namespace ruzovired::testing
