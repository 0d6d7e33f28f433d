/*
 * Checks that the meetings list's pulsing skeleton, recording dot and processing spinner follow
 * the desktop's animation setting. A fake portal publishes the setting, the process-wide
 * AppearanceService reads it over the bus, and the widgets are then asked whether they are
 * animating. The service has to have taken in the setting before the lists are judged, so the
 * tests wait on reduceMotion() before reading running(). One test covers lists built under a given
 * setting, the other covers lists that are alive while it changes.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "app/kit/FakeDesktopPortal.h"
#include "appearance/AppearanceService.h"
#include "common/EventLoopWait.h"
#include "library/meetings/MeetingsDetailLine.h"
#include "library/meetings/MeetingsListView.h"
#include "library/meetings/MeetingsSyncSkeleton.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;

// A fixed instant, 15:00 UTC on 4 March 2026, handed to the lists as their current time so that
// nothing here depends on the wall clock.
const auto kMotionNow = std::chrono::sys_days{std::chrono::year{2026} / 3 / 4} + 15h;
const QString kMotionInterfaceSettings = QStringLiteral("org.gnome.desktop.interface");
const QString kMotionAnimationsKey = QStringLiteral("enable-animations");

// The index is padded to twelve digits, so index 1 ends in 000000000001 and the text fills 36
// characters plus the terminator. It must not be negative: a minus sign would spoil the UUID, and
// the parse result is dereferenced unchecked.
LibraryRow motionRow(int index) {
    char uuid[37];
    std::snprintf(uuid, sizeof uuid, "50000000-0000-4000-8000-%012d", index);
    LibraryRow row{.id = *Uuid::parse(uuid), .title = "Meeting " + std::to_string(index)};
    // Rows get older as the index grows: index 0 is created at 14:50, index 1 at 14:40 and index 2
    // at 14:30.
    row.createdAt = kMotionNow - std::chrono::minutes(10 * (index + 1));
    row.enrichedAt = kMotionNow;
    row.meetingId = "m" + std::to_string(index);
    return row;
}

// One list in its first sync (the skeleton) and one with a recording row (the pulsing dot) and a
// row being processed (the spinner), both on screen.
struct MotionLists {
    MotionLists() {
        auto bare = motionRow(0);
        // The skeleton case needs a row that is not enriched yet, in a feed that has never been
        // polled.
        bare.enrichedAt.reset();
        syncing = std::make_unique<MeetingsListView>(inputs({bare}, false), MeetingsListView::Callbacks{});
        recording.isInFlight = true;
        processing.status = LibraryRowStatus::pendingUpload;
        rows = std::make_unique<MeetingsListView>(inputs({recording, processing}, true),
                                                  MeetingsListView::Callbacks{});
        for (auto* list : {syncing.get(), rows.get()}) {
            // Qt treats the widgets as visible after show(), yet no window is mapped on the
            // display.
            list->setAttribute(Qt::WA_DontShowOnScreen);
            list->resize(520, 600);
            list->show();
        }
    }

    static MeetingsListView::Inputs inputs(std::vector<LibraryRow> shown, bool everPolled) {
        MeetingsListView::Inputs inputs;
        inputs.snapshot.rows = std::move(shown);
        inputs.now = kMotionNow;
        inputs.feed = {.everPolled = everPolled, .isOffline = false};
        inputs.scrollsRows = false;
        return inputs;
    }

    // What runs now: the skeleton's pulse, the dot and the spinner.
    std::vector<bool> running() const {
        // The cast gives null when the content is some other widget, which counts as not pulsing.
        // A row without a view or detail line likewise counts as still, so only the all-true
        // expectations prove that the three widgets exist.
        const auto* skeleton = dynamic_cast<const MeetingsSyncSkeleton*>(syncing->contentWidget());
        const auto animating = [this](const LibraryRow& row) {
            const auto* view = rows->row(row.id);
            return view != nullptr && view->detailLine() != nullptr && view->detailLine()->isAnimating();
        };
        return {skeleton != nullptr && skeleton->isPulsing(), animating(recording), animating(processing)};
    }

    // Both rows are initialised before the constructor body sets their flags. They stay as members
    // because running() finds the row views by their ids.
    LibraryRow recording = motionRow(1);
    LibraryRow processing = motionRow(2);
    std::unique_ptr<MeetingsListView> syncing;
    std::unique_ptr<MeetingsListView> rows;
};

class MeetingsMotionUnderThePortal : public ::testing::Test {
  protected:
    // The service lets go of the bus before the portal's daemon goes away.
    void TearDown() override { AppearanceService::instance().stopFollowingPortal(); }

    // Follows the portal with animations on or off and waits until the service has read it.
    void followWithAnimations(bool enabled) {
        // Set before the service starts following, so that its first reading already finds this
        // value.
        portal.setValue(kMotionInterfaceSettings, kMotionAnimationsKey, QVariant(enabled));
        auto& service = AppearanceService::instance();
        service.followPortal(portal.clientBus());
        // The two settings are opposites: animations off means waiting for reduceMotion() to
        // become true.
        ASSERT_TRUE(testing::waitUntil([&] { return service.reduceMotion() == !enabled; }));
    }

    testing::FakeDesktopPortal portal;
};

TEST_F(MeetingsMotionUnderThePortal, TheListAnimatesNothingWhileTheDesktopReducesMotion) {
    ASSERT_TRUE(portal.isRunning());
    struct Case {
        const char* name;
        bool animationsEnabled;
        std::vector<bool> running;
    };
    const std::vector<Case> cases{
        {"the desktop turned animations off", false, {false, false, false}},
        {"the desktop allows animations", true, {true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        followWithAnimations(c.animationsEnabled);
        // Built afresh for each case, after the service knows the setting, so this checks whether
        // animations start at all.
        MotionLists lists;
        EXPECT_EQ(lists.running(), c.running) << "skeleton, recording dot, processing spinner";
    }
}

TEST_F(MeetingsMotionUnderThePortal, RunningAnimationsStopAndStartAgainWhenTheDesktopSettingChanges) {
    ASSERT_TRUE(portal.isRunning());
    followWithAnimations(true);
    // The same widgets live through both changes below, so they have to stop and resume without
    // being rebuilt.
    MotionLists lists;
    ASSERT_EQ(lists.running(), (std::vector<bool>{true, true, true}));

    auto& service = AppearanceService::instance();
    portal.changeValue(kMotionInterfaceSettings, kMotionAnimationsKey, QVariant(false));
    ASSERT_TRUE(testing::waitUntil([&] { return service.reduceMotion(); }));
    // Read with no further wait: the widgets must have followed by the time the service's new
    // value has been seen.
    EXPECT_EQ(lists.running(), (std::vector<bool>{false, false, false}));

    portal.changeValue(kMotionInterfaceSettings, kMotionAnimationsKey, QVariant(true));
    ASSERT_TRUE(testing::waitUntil([&] { return !service.reduceMotion(); }));
    EXPECT_EQ(lists.running(), (std::vector<bool>{true, true, true}));
}

}  // namespace
}  // namespace ruzovired
