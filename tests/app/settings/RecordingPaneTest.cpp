/*
 * Checks the recording pane's microphone menu, start policy, switches and permission rows against
 * a preferences document and a device list that the test controls. Devices reach the pane through
 * a callback that is run by readInputDevices and again when the pane is shown, so a changed list
 * has no effect until one of those happens. Choices are confirmed by loading the file afresh. One
 * test replaces the fixed list with the sources of a running sound server.
 */
#include <gtest/gtest.h>

#include <QtWidgets/QLabel>

#include "app/settings/SettingsPaneTesting.h"
#include "capture/pulse/PulseInputDevices.h"
#include "chrome/PanelButton.h"
#include "chrome/PermissionGrantRow.h"
#include "common/EventLoopWait.h"
#include "common/PulseTestServer.h"
#include "common/TempDir.h"
#include "common/TextFiles.h"
#include "settings/JsonUserDefaults.h"
#include "settings/kit/SettingsInk.h"
#include "settings/kit/SettingsRow.h"
#include "settings/kit/SettingsSwitch.h"
#include "settings/panes/RecordingPane.h"
#include "settings/panes/RecordingPermissionsBlock.h"
#include "settings/panes/SettingsPopUpButton.h"
#include "settings/store/RuzoviredSettingsStore.h"

namespace ruzovired {
namespace {

// The leading number is the same for every device made here, so the tests tell devices apart by
// uid and name only.
InputDevice recordingPaneDevice(const char* uid, const char* name, bool isDefault = false,
                                bool isVirtual = false) {
    return InputDevice{0, uid, name, isDefault, isVirtual};
}

// Lists the labels in the order findChildren returns the rows, so comparing the result checks both
// which rows exist and how they are arranged.
QStringList recordingRowLabels(const QWidget& pane) {
    QStringList labels;
    for (const SettingsRow* row : pane.findChildren<SettingsRow*>()) {
        labels << row->label().text();
    }
    return labels;
}

// The pane over a real preferences document and a device list the test sets.
class RecordingPaneTest : public ::testing::Test {
  protected:
    // Reads the devices once by hand, because most tests never show the pane. The permissions are
    // passed as they stand, so a test sets them before this call.
    std::unique_ptr<RecordingPane> makePane(bool callDetectionRuns = true) {
        auto pane = std::make_unique<RecordingPane>(store, callDetectionRuns, permissions, [this] {
            ++deviceReads;
            return devices;
        });
        pane->readInputDevices();
        return pane;
    }
    // Goes through the store, so it can raise changesTold. A test that counts changes resets the
    // counter afterwards.
    void storePreferredInput(std::optional<std::string> uid) {
        store.set(&RuzoviredSettings::preferredInputDeviceUID, std::move(uid));
    }
    RuzoviredSettings reread() const { return RuzoviredSettings::load(JsonUserDefaults(file)); }

    // Declared in order of need: the store is built on defaults and its callback writes to
    // changesTold, so both come before it and outlive it.
    testing::TempDir folder;
    std::filesystem::path file = folder / "defaults.json";
    JsonUserDefaults defaults{file};
    int changesTold = 0;
    RuzoviredSettingsStore store{defaults, [this](const RuzoviredSettings&) { ++changesTold; }};
    RecordingPermissions permissions;
    // The virtual device sits between the two real ones on purpose, so that a menu in plain list
    // order would differ from the expected one. Headset is the system default.
    std::vector<InputDevice> devices{recordingPaneDevice("alsa.a", "Desk mic"),
                                     recordingPaneDevice("null.b", "Loopback", false, true),
                                     recordingPaneDevice("usb.c", "Headset", true)};
    int deviceReads = 0;
};

// With nothing stored, the automatic item is ticked and the control names the device it resolves
// to, Headset. The menu moves Loopback behind the real devices, with a divider before each group.
TEST_F(RecordingPaneTest, theMicrophoneMenuListsRealDevicesThenVirtualOnes) {
    const auto pane = makePane();
    auto& control = pane->microphoneControl();
    EXPECT_EQ(control.accessibleName(), "Microphone");
    EXPECT_EQ(control.text(), QString::fromUtf8("Automatic \u00b7 Headset"));
    EXPECT_EQ(testing::settingsMenuLines(control),
              (std::vector<QString>{QString::fromUtf8("Automatic (follows your computer) \u2713"),
                                    QString::fromUtf8("\u2014"), "Desk mic", "Headset",
                                    QString::fromUtf8("\u2014"), "Loopback"}));
}

// The stored uid matches no device, so the control falls back to the default device. It leaves out
// the Automatic prefix, since automatic is not what was chosen, and ticking an item would claim a
// choice that was never made.
TEST_F(RecordingPaneTest, aChoiceThatIsGoneShowsTheDefaultsBareNameAndMarksNothing) {
    storePreferredInput("usb.gone");
    const auto pane = makePane();
    EXPECT_EQ(pane->microphoneControl().text(), "Headset");
    const auto menu = pane->microphoneControl().makeMenu();
    for (QAction* action : menu->actions()) {
        EXPECT_FALSE(action->isChecked()) << action->text().toStdString();
    }
}

// Automatic is stored as an absent uid, so choosing it over usb.c must clear the value. Choosing
// the item that is already ticked must not touch the file at all.
TEST_F(RecordingPaneTest, choosingAnItemStoresItAndChoosingTheMarkedOneStoresNothing) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        const char* chosen;
        std::optional<std::string> expected;
        bool written;
    };
    const std::vector<Case> cases{
        {"a device", std::nullopt, "Desk mic", "alsa.a", true},
        {"automatic again", "usb.c", "Automatic (follows your computer)", std::nullopt, true},
        {"the marked automatic item", std::nullopt, "Automatic (follows your computer)", std::nullopt, false},
        {"the marked device", "null.b", "Loopback", "null.b", false},
    };
    for (const auto& c : cases) {
        storePreferredInput(c.stored);
        const auto pane = makePane();
        // Both are compared because a save that put the same content into a new file would leave
        // the bytes equal and show only in the inode.
        const auto bytesBefore = testing::readBytes(file);
        const auto inodeBefore = testing::inodeOf(file);
        // Storing the starting choice above may already have counted as a change.
        changesTold = 0;
        int saves = 0;
        // Registered after the starting choice is stored, so that it sees only saves caused by the
        // menu.
        const auto observation = UserDefaults::observeChanges([&saves] { ++saves; });

        testing::chooseSettingsMenuEntry(pane->microphoneControl(), c.chosen);

        EXPECT_EQ(reread().preferredInputDeviceUID, c.expected) << c.name;
        EXPECT_EQ(changesTold, c.written ? 1 : 0) << c.name;
        if (!c.written) {
            EXPECT_EQ(saves, 0) << c.name;
            EXPECT_EQ(testing::readBytes(file), bytesBefore) << c.name;
            EXPECT_EQ(testing::inodeOf(file), inodeBefore) << c.name;
        }
    }
}

TEST_F(RecordingPaneTest, theDevicesAreReadAgainEachTimeThePaneComesOnScreen) {
    const auto pane = makePane();
    pane->setAttribute(Qt::WA_DontShowOnScreen);
    // The callback returns whatever this member holds when it runs, so the pane keeps showing the
    // old list until it reads again.
    devices = {recordingPaneDevice("usb.new", "New headset", true)};
    // makePane has already read once, so the test looks for exactly one more.
    const int readsBefore = deviceReads;

    pane->show();

    EXPECT_EQ(deviceReads, readsBefore + 1);
    EXPECT_EQ(pane->microphoneControl().text(), QString::fromUtf8("Automatic \u00b7 New headset"));
}

// Without call detection the row is left out altogether and its switch is null, so callers have to
// check the pointer. The other rows keep their order.
TEST_F(RecordingPaneTest, theUnplannedCallsRowShowsOnlyWhereCallDetectionRuns) {
    const QStringList withDetection{"When a meeting starts", "Unplanned calls", "Stop when the meeting ends",
                                    "Microphone"};
    const QStringList withoutDetection{"When a meeting starts", "Stop when the meeting ends", "Microphone"};
    EXPECT_EQ(recordingRowLabels(*makePane(true)), withDetection);
    const auto without = makePane(false);
    EXPECT_EQ(recordingRowLabels(*without), withoutDetection);
    EXPECT_EQ(without->unplannedCallsSwitch(), nullptr);
}

// All three controls are changed before the file is read once, so a later save must not undo an
// earlier one.
TEST_F(RecordingPaneTest, theStartPolicyAndSwitchesSaveAtOnce) {
    const auto pane = makePane();
    auto& policy = pane->startPolicyControl();
    EXPECT_EQ(policy.accessibleName(), "When a meeting starts");
    EXPECT_EQ(testing::settingsMenuLines(policy),
              (std::vector<QString>{QString::fromUtf8("Ask me two minutes before \u2713"), "Don't record"}));

    testing::chooseSettingsMenuEntry(policy, "Don't record");
    // Returned as a pointer, unlike the other switch, because the row may be absent. Here makePane
    // has call detection on by default.
    pane->unplannedCallsSwitch()->click();
    pane->stopAtMeetingEndSwitch().click();

    const auto stored = reread();
    EXPECT_EQ(stored.meetingStartPolicy, MeetingStartPolicy::never);
    EXPECT_FALSE(stored.unplannedCalls);
    EXPECT_FALSE(stored.stopAtMeetingEnd);
    EXPECT_EQ(policy.text(), "Don't record");
}

// A granted permission shows a check mark and a missing one shows an Allow button. The rows are
// microphone, call audio and notifications, in that order. The second set of permissions swaps the
// first two, so both kinds of change are covered while the third stays as it was.
TEST_F(RecordingPaneTest, permissionRowsShowTheirGrantsAndRunTheLatestActions) {
    int micAsks = 0;
    int audioAsks = 0;
    permissions.microphoneGranted = true;
    permissions.onGrantSystemAudio = [&audioAsks] { ++audioAsks; };
    const auto pane = makePane();
    auto& block = pane->permissionsBlock();
    EXPECT_NE(block.row(0).checkMark(), nullptr);
    ASSERT_NE(block.row(1).allowButton(), nullptr);
    ASSERT_NE(block.row(2).allowButton(), nullptr);
    EXPECT_EQ(block.row(1).allowButton()->accessibleName(), "Allow Call audio");
    block.row(1).allowButton()->click();
    EXPECT_EQ(audioAsks, 1);

    // The address is kept to show that the row is not rebuilt when its grant stays the same.
    PermissionGrantRow* notificationsRow = &block.row(2);
    RecordingPermissions next;
    next.microphoneGranted = false;
    next.systemAudioGranted = true;
    next.onGrantMicrophone = [&micAsks] { ++micAsks; };
    pane->setPermissions(next);

    EXPECT_NE(block.row(1).checkMark(), nullptr);
    EXPECT_EQ(&block.row(2), notificationsRow) << "an unchanged grant keeps its row";
    ASSERT_NE(block.row(0).allowButton(), nullptr);
    // The new button must run the action from the latest permissions, since the first set gave
    // none for the microphone.
    block.row(0).allowButton()->click();
    EXPECT_EQ(micAsks, 1);
    // Handles events still queued from the row changes while the pane and the counters captured by
    // the actions are alive.
    testing::drainPostedEvents();
}

TEST_F(RecordingPaneTest, theSoundServersPipeSourceIsListedAndItsMonitorsAreNot) {
    ORVIK_REQUIRE_PULSE_SERVER(server);
    // The capture tests unload and load the pipe source while they hold this lock.
    testing::PulseServerLock lock(server);
    // Declared before the pane, whose callback refers to it, so that it is destroyed after the
    // pane.
    PulseInputDevices sources;
    RecordingPane pane(store, true, {}, [&sources] { return sources.inputDevices(); });
    pane.readInputDevices();

    std::vector<std::string> uids;
    for (const auto& device : pane.inputDevices()) {
        uids.push_back(device.uid);
    }
    // Looks for the one expected source and does not compare the whole list, as the server may
    // offer others.
    EXPECT_NE(std::find(uids.begin(), uids.end(), "mic"), uids.end());
    for (const auto& uid : uids) {
        EXPECT_FALSE(uid.ends_with(".monitor")) << uid;
    }
    const auto lines = testing::settingsMenuLines(pane.microphoneControl());
    // A lower bound for the same reason: further sources only make the menu longer.
    EXPECT_GE(lines.size(), 3U) << "the automatic item, a divider and the pipe source";
}

TEST_F(RecordingPaneTest, rendersOnTheCardColoursOfEitherScheme) {
    permissions.microphoneGranted = true;
    // Each combination of call detection and colour scheme gets a pane of its own, and the
    // picture's name tells the two layouts apart.
    for (const bool detection : {true, false}) {
        for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
            const auto pane = makePane(detection);
            const QImage image = testing::renderSettingsPane(
                pane.get(), scheme, QSize(550, 640), detection ? "recording" : "recording-no-detection");
            // The point lies just inside the first card, to the left of the row text, so it shows
            // the card's surface and no lettering.
            EXPECT_TRUE(testing::near(image.pixelColor(testing::kSettingsPaneOrigin + QPoint(6, 20)),
                                      SettingsInk{scheme}.surface()));
        }
    }
}

}  // namespace
}  // namespace ruzovired
