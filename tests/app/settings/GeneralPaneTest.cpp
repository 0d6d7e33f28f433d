/*
 * Drives a GeneralPane through its switches, menus and rows, and checks what reaches the
 * preferences document, the scripted login item and the open-pane callbacks. The fixture owns the
 * objects the pane is handed. A test first arranges that state and then calls makePane, because
 * the first call of store() decides which saved preferences the pane starts from. Results are read
 * from the pane's own widgets, from counters in the fixture, or from a fresh load of the file. One
 * test instead lets SettingsWindowHost build the pane, to check how its meetings row is wired to
 * the window.
 */
#include <gtest/gtest.h>

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include "app/settings/SettingsPaneTesting.h"
#include "appearance/AppearanceService.h"
#include "common/TempDir.h"
#include "settings/JsonUserDefaults.h"
#include "settings/calendars/VisibleCalendarsModel.h"
#include "settings/doubles/ScriptedLoginItem.h"
#include "settings/kit/SettingsButton.h"
#include "settings/kit/SettingsInk.h"
#include "settings/kit/SettingsRow.h"
#include "settings/kit/SettingsSwitch.h"
#include "settings/login/LoginItemModel.h"
#include "settings/panes/GeneralPane.h"
#include "settings/panes/SettingsPopLabel.h"
#include "settings/panes/SettingsPopUpButton.h"
#include "settings/panes/VisibleCalendarsRow.h"
#include "settings/store/RuzoviredSettingsStore.h"
#include "settings/window/SettingsSplitWindow.h"
#include "settings/window/SettingsWindow.h"
#include "settings/window/SettingsWindowHost.h"

namespace ruzovired {
namespace {

// The pane over a real preferences document, a scripted login item and a fixed calendars model.
class GeneralPaneTest : public ::testing::Test {
  protected:
    // Made on first use, so that preferences saved before it are what it starts from.
    RuzoviredSettingsStore& store() {
        // Later calls return the same store, so a write that a test makes through store() reaches
        // the pane that makePane built over it.
        if (!liveStore) {
            liveStore = std::make_unique<RuzoviredSettingsStore>(
                defaults, [this](const RuzoviredSettings&) { ++changesTold; });
        }
        return *liveStore;
    }
    // Hands the pane the fixture's own members, so a test can go on changing them after the pane
    // exists. The display key sits behind a lambda and is looked up whenever the pane asks, while
    // chordAvailable is passed at construction and has to be set before this call. Passing false
    // gives the pane a null calendars model.
    std::unique_ptr<GeneralPane> makePane(bool withCalendars = true) {
        return std::make_unique<GeneralPane>(
            store(), loginItem, [this] { ++meetingsOpened; }, withCalendars ? &calendars : nullptr,
            [this] { ++calendarsOpened; }, chordAvailable, [this] { return displayKey; });
    }
    // Writes straight to the document, past the store. It has to run before makePane or store(),
    // because a store made earlier has already started from the older preferences. Loading first
    // and changing only the two halo fields keeps the other settings as they were.
    void storeAnchors(HaloPosition position, std::map<std::string, HaloAnchor> anchors) {
        auto stored = RuzoviredSettings::load(defaults);
        stored.haloPosition = position;
        stored.haloAnchors = std::move(anchors);
        stored.save(defaults);
    }
    // Opens a second JsonUserDefaults on the same file, so an expectation on the result shows that
    // a change was written out and is not merely held by the store or by the fixture's own
    // defaults object.
    RuzoviredSettings reread() const { return RuzoviredSettings::load(JsonUserDefaults(file)); }

    // The order of these members matters. Each initialiser uses the ones above it: file needs
    // folder, defaults needs file, and loginItem needs loginState. Destruction runs the other way,
    // so the store goes before the defaults it was built on.
    testing::TempDir folder;
    std::filesystem::path file = folder / "defaults.json";
    JsonUserDefaults defaults{file};
    int changesTold = 0;
    std::unique_ptr<RuzoviredSettingsStore> liveStore;
    // Shared with the ScriptedLoginItem that loginItem takes over, so a test can still set the
    // status and a refusal, and count the calls, after the item itself has been moved into the
    // model.
    std::shared_ptr<ScriptedLoginItem::State> loginState = std::make_shared<ScriptedLoginItem::State>();
    LoginItemModel loginItem{std::make_unique<ScriptedLoginItem>(loginState)};
    bool chordAvailable = true;
    VisibleCalendarsModel calendars{VisibleCalendarsState{}, std::nullopt};
    // The same key as the anchors stored by the tests below, which is what makes the user's own
    // place count as known for the current display.
    std::optional<std::string> displayKey = "display-a";
    int meetingsOpened = 0;
    int calendarsOpened = 0;
};

// The switch follows the reported status, and the error line shows a refusal only while the item
// is off. In the third case the click is refused, so the switch stays off with an error. The
// status then becomes enabled, and showing the pane turns the switch on and removes the line. In
// the fourth case the status is read again as off, so the same text stays.
TEST_F(GeneralPaneTest, theLineUnderTheLoginSwitchFollowsWhatTheSystemReports) {
    struct Case {
        const char* name;
        std::optional<std::string> refusal;
        std::optional<LoginItemStatus> afterRegister;
        // The status the system reports when the pane next comes on screen.
        std::optional<LoginItemStatus> later;
        bool switchOn;
        bool errorShown;
    };
    const std::vector<Case> cases{
        {"registered", std::nullopt, LoginItemStatus::enabled, std::nullopt, true, false},
        {"refused", "Permission denied", std::nullopt, std::nullopt, false, true},
        {"refused, then found enabled", "Permission denied", std::nullopt, LoginItemStatus::enabled, true,
         false},
        {"refused, then still off", "Permission denied", std::nullopt, LoginItemStatus::notRegistered, false,
         true},
    };
    // All cases share one model, so each pass starts by resetting it. Assigning through the
    // pointer replaces the contents of the State but keeps the object that the login item also
    // holds.
    for (const auto& c : cases) {
        // A successful unregister clears the last case's error text.
        *loginState = {};
        loginItem.setEnabled(false);
        // Set only after the unregister above, since a refusal applies to unregistering too and
        // would leave the old error in place.
        loginState->refusal = c.refusal;
        loginState->statusAfterRegister = c.afterRegister;
        const auto pane = makePane();
        // The pane has not been shown yet, so isVisible() would be false for any child.
        // isVisibleTo asks whether the line would appear if the pane did.
        EXPECT_FALSE(pane->loginErrorLine().isVisibleTo(pane.get())) << c.name << ": a bare switch first";

        pane->loginSwitch().click();
        if (c.later) {
            // Changes the status behind the model's back, as a change made outside the app would.
            // Showing the pane is what makes it read the status again, and WA_DontShowOnScreen
            // lets that happen without a window on the display.
            loginState->status = *c.later;
            pane->setAttribute(Qt::WA_DontShowOnScreen);
            pane->show();
        }

        // Still one after the pane was shown: coming on screen reads the status but does not
        // repeat the request.
        EXPECT_EQ(loginState->registerCalls, 1) << c.name;
        EXPECT_EQ(pane->loginSwitch().isChecked(), c.switchOn) << c.name;
        EXPECT_EQ(pane->loginErrorLine().isVisibleTo(pane.get()), c.errorShown) << c.name;
        if (c.errorShown) {
            EXPECT_EQ(pane->loginErrorLine().text(), QString::fromStdString(*c.refusal)) << c.name;
        }
    }
}

TEST_F(GeneralPaneTest, comingOnScreenReadsTheLoginItemAgain) {
    const auto pane = makePane();
    pane->setAttribute(Qt::WA_DontShowOnScreen);
    // Nothing announces this change, so the switch is still off below until the pane is shown.
    loginState->status = LoginItemStatus::enabled;
    // The count is compared as a difference, because building the model and the pane may already
    // have read the status.
    const int readsBefore = loginState->statusReads;
    EXPECT_FALSE(pane->loginSwitch().isChecked());

    pane->show();

    EXPECT_EQ(loginState->statusReads, readsBefore + 1);
    EXPECT_TRUE(pane->loginSwitch().isChecked());
    EXPECT_EQ(loginState->registerCalls + loginState->unregisterCalls, 0) << "showing only reads";
}

TEST_F(GeneralPaneTest, theRecordNowRowSaysTheChordWorksOnlyInTheMenuWhenTheSessionPassesNoGlobalKey) {
    struct Case {
        const char* name;
        bool available;
        const char* detail;
    };
    const Case cases[] = {
        {"X11", true, "Starts an unplanned recording from anywhere."},
        {"Wayland", false,
         "Starts an unplanned recording from Orvik\u2019s menu; Ctrl+Alt+R works only while the menu is "
         "open."},
    };
    // The flag goes to the constructor, so each case sets it first and builds a pane of its own.
    for (const auto& c : cases) {
        chordAvailable = c.available;
        const auto pane = makePane();
        ASSERT_NE(pane->recordNowRow().detail(), nullptr) << c.name;
        EXPECT_EQ(pane->recordNowRow().detail()->text(), QString::fromUtf8(c.detail)) << c.name;
    }
}

// With display-a current and an anchor stored for it, the menu has the three presets and the
// custom place. Choosing Top left empties the whole map, including the anchor of display-b, which
// is not the current display, and so the custom entry disappears.
TEST_F(GeneralPaneTest, thePositionMenuOffersTheCurrentDisplaysPlaceAndAPresetEmptiesEveryAnchor) {
    storeAnchors(HaloPosition::topCentre,
                 {{"display-a", HaloAnchor{0.2, 0.1}}, {"display-b", HaloAnchor{0.7, 0.3}}});
    const auto pane = makePane();
    auto& control = pane->positionControl();
    EXPECT_EQ(control.accessibleName(), "Position");
    EXPECT_EQ(testing::settingsMenuLines(control),
              (std::vector<QString>{QString::fromUtf8("Top centre \u2713"), "Top left", "Top right",
                                    "Custom (where you left it)"}));

    testing::chooseSettingsMenuEntry(control, "Top left");

    EXPECT_EQ(reread().haloPosition, HaloPosition::topLeft);
    EXPECT_TRUE(reread().haloAnchors.empty());
    EXPECT_EQ(control.text(), "Top left");
    // The new position and the emptied anchors reach the listener as one change, not as two.
    EXPECT_EQ(changesTold, 1);
    EXPECT_EQ(testing::settingsMenuLines(control),
              (std::vector<QString>{"Top centre", QString::fromUtf8("Top left \u2713"), "Top right"}))
        << "no place is left to go back to";
}

// The counterpart of choosing a preset: going to the custom place changes the position alone, as
// the anchors are what says where that place is.
TEST_F(GeneralPaneTest, choosingTheUsersOwnPlaceKeepsTheAnchors) {
    const std::map<std::string, HaloAnchor> anchors{{"display-a", HaloAnchor{0.2, 0.1}}};
    storeAnchors(HaloPosition::topRight, anchors);
    const auto pane = makePane();

    testing::chooseSettingsMenuEntry(pane->positionControl(), "Custom (where you left it)");

    EXPECT_EQ(reread().haloPosition, HaloPosition::custom);
    EXPECT_EQ(reread().haloAnchors, anchors);
    EXPECT_EQ(pane->positionControl().text(), "Custom (where you left it)");
}

// An anchor is stored, but without a display key it cannot be matched to the current display, so
// only the three presets are offered. Once custom is the stored position it has to be listed, or
// the menu would have no entry to mark.
TEST_F(GeneralPaneTest, withoutADisplayKeyTheUsersOwnPlaceIsOfferedOnlyWhenChosen) {
    displayKey.reset();
    storeAnchors(HaloPosition::topLeft, {{"display-a", HaloAnchor{0.2, 0.1}}});
    const auto pane = makePane();
    EXPECT_EQ(testing::settingsMenuLines(pane->positionControl()).size(), 3U);

    // Set through the store, as the menu has no custom entry to choose at this point. The open
    // pane must pick the change up by itself.
    store().set(&RuzoviredSettings::haloPosition, HaloPosition::custom);

    EXPECT_EQ(testing::settingsMenuLines(pane->positionControl()).back(),
              QString::fromUtf8("Custom (where you left it) \u2713"));
}

// Covers both directions with one switch each. The click on the elapsed switch must reach the file
// without any further step, and the store's write must turn the sharing switch off without a
// click.
TEST_F(GeneralPaneTest, theHaloSwitchesSaveAtOnceAndFollowTheStore) {
    const auto pane = makePane();
    EXPECT_TRUE(pane->elapsedSwitch().isChecked());
    EXPECT_TRUE(pane->hideWhileSharingSwitch().isChecked());

    pane->elapsedSwitch().click();
    store().set(&RuzoviredSettings::hideWhileSharing, false);

    EXPECT_FALSE(reread().showElapsed);
    EXPECT_FALSE(pane->hideWhileSharingSwitch().isChecked());
    EXPECT_EQ(pane->elapsedSwitch().accessibleName(), "Show elapsed time while recording");
}

TEST_F(GeneralPaneTest, theMeetingsRowAndTheChooseButtonOpenTheirPanes) {
    const auto pane = makePane();
    // The click position below is worked out from the row's width, so the pane is given a size
    // before it.
    pane->resize(520, 600);
    QWidget& row = pane->meetingsRow();
    testing::clickSettingsAt(row, QPoint(row.width() - 4, row.height() / 2));
    // Checked before use, because calendarsRow() is null in a pane built without a calendars
    // model.
    ASSERT_NE(pane->calendarsRow(), nullptr);
    pane->calendarsRow()->chooseButton().click();

    EXPECT_EQ(meetingsOpened, 1) << "the key hint's end of the row counts too";
    EXPECT_EQ(calendarsOpened, 1);
}

TEST_F(GeneralPaneTest, theCalendarRowFollowsTheCalendarsModel) {
    const auto pane = makePane();
    ASSERT_NE(pane->calendarsRow(), nullptr);
    // Looks the label up again on each call, so it reads the current text even if the row replaces
    // its label when the model changes.
    const auto detail = [&pane] { return pane->calendarsRow()->row().detail()->text().toStdString(); };
    EXPECT_EQ(pane->calendarsRow()->row().label().text(), "Visible calendars");
    EXPECT_EQ(detail(), "Google Workspace");

    // Only the first calendar counts as on. The second is visible but busy-only and the third is
    // hidden, which gives 1 of 3.
    calendars.setState(VisibleCalendarsState::listOf({testing::settingsCalendar("a", true, false),
                                                      testing::settingsCalendar("b", true, true),
                                                      testing::settingsCalendar("c", false, false)}));
    EXPECT_EQ(detail(), "Google Workspace \u00b7 1 of 3 calendars on");

    calendars.setState({VisibleCalendarsState::Kind::notConnected});
    EXPECT_EQ(detail(), "Google Calendar isn\u2019t connected");
}

// A null model leaves the group with its heading and the workspace name. The whole list of label
// texts is compared in order, so an extra label would fail the test too.
TEST_F(GeneralPaneTest, withoutACalendarsModelTheRowNamesTheWorkspaceAndOffersNoButton) {
    const auto pane = makePane(false);
    EXPECT_EQ(pane->calendarsRow(), nullptr);
    QStringList texts;
    for (const QLabel* label : pane->calendarGroup().findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_EQ(texts, (QStringList{"Calendar", "Google Workspace"}));
    EXPECT_TRUE(pane->calendarGroup().findChildren<SettingsButton*>().isEmpty());
}

TEST_F(GeneralPaneTest, aSnapshotShowsThePositionAsAStillLabel) {
    QWidget frame;
    // The flag is set on the frame and not on the pane, so the pane has to find it on an ancestor
    // after the layout has taken it in.
    AppearanceService::setSnapshotRendering(&frame, true);
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    auto* layout = new QVBoxLayout(&frame);
    // Released because addWidget makes the pane a child of the frame, which then deletes it. The
    // frame is a local, so both are gone before the fixture's store and models.
    auto* pane = makePane().release();
    layout->addWidget(pane);
    frame.show();

    auto& control = pane->positionControl();
    EXPECT_TRUE(control.isStill());
    EXPECT_TRUE(control.accessibleName().isEmpty());
    EXPECT_TRUE(control.testAttribute(Qt::WA_TransparentForMouseEvents));
    // Nothing was stored, so the position is the default, Top centre. The still control must take
    // exactly the room of a plain label with that text.
    EXPECT_EQ(control.sizeHint(), SettingsPopLabel(QString("Top centre")).sizeHint());
}

// The host gets the defaults and a factory for the login item, and builds the pane from those, so
// the fixture's makePane is not involved.
TEST_F(GeneralPaneTest, theHostShowsThePaneAndItsMeetingsRowSwitchesToMeetings) {
    SettingsWindowHost::Dependencies deps;
    // A plain pointer to the fixture's member. The host is a local of the test and is destroyed
    // first.
    deps.defaults = &defaults;
    deps.makeLoginItem = [this] { return std::make_unique<ScriptedLoginItem>(loginState); };
    deps.currentDisplayID = [] { return std::optional<std::string>("display-a"); };
    deps.inputDevices = [] { return std::vector<InputDevice>{}; };
    SettingsWindowHost host(std::move(deps));
    std::vector<SettingsPane> chosen;
    // Connected before the window is presented, so the single entry expected at the end also shows
    // that presenting without a named pane reports no choice.
    QObject::connect(&host, &SettingsWindowHost::paneChosen,
                     [&chosen](SettingsPane pane) { chosen.push_back(pane); });
    host.presentPane(std::nullopt);
    // The cast gives null for a view of another type, so the check below also proves which pane
    // the host put there.
    auto* pane = qobject_cast<GeneralPane*>(host.window()->split().paneView(SettingsPane::general));
    ASSERT_NE(pane, nullptr);

    QWidget& row = pane->meetingsRow();
    testing::clickSettingsAt(row, QPoint(20, row.height() / 2));

    EXPECT_EQ(host.window()->split().pane(), SettingsPane::meetings);
    EXPECT_EQ(chosen, std::vector<SettingsPane>{SettingsPane::meetings});
}

TEST_F(GeneralPaneTest, rendersOnTheCardColoursOfEitherScheme) {
    // The refusal has to be in place before the request, so that the model already holds an error
    // when the panes are built and the picture includes the error line.
    loginState->refusal = "Permission denied";
    loginItem.setEnabled(true);
    // The longest record-now detail, so the picture shows it wrapping inside its row.
    chordAvailable = false;
    calendars.setState(VisibleCalendarsState::listOf({testing::settingsCalendar("a", true, false)}));
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        const auto pane = makePane();
        const QImage image = testing::renderSettingsPane(pane.get(), scheme, QSize(550, 600), "general");

        // Inside the first card, left of the row text: the card's own surface.
        EXPECT_TRUE(testing::near(image.pixelColor(testing::kSettingsPaneOrigin + QPoint(6, 20)),
                                  SettingsInk{scheme}.surface()))
            << (scheme == ColorScheme::dark ? "dark" : "light");
        EXPECT_TRUE(pane->loginErrorLine().isVisibleTo(pane.get()));
    }
}

}  // namespace
}  // namespace ruzovired
