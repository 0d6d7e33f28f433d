/*
 * Exercises the Storage pane against real folders and a real settings file, with dialogs, file
 * manager and waiting replaced by test doubles. The fixture's factories give the host a library
 * model, which looks up its folder in the saved settings, and a folder changer, which moves
 * recordings and then reloads that library. The tests follow a choice from the pane through the
 * settings to the library, and cover the two sheets, a move between file systems and the whole
 * window. Two tests stand apart: one opens the real folder dialog, the other talks to a file
 * manager over a private D-Bus. What a factory copies, such as the file operations, must be set
 * before makeHost().
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include "StorageTestKit.h"
#include "appearance/AppearanceService.h"
#include "common/EventLoopWait.h"
#include "common/GateSleeper.h"
#include "common/TempDir.h"
#include "halo/timing/doubles/ManualHaloDelayScheduler.h"
#include "library/LibraryFormat.h"
#include "library/LibraryPalette.h"
#include "library/RecordingLibrary.h"
#include "library/RecordingPlayback.h"
#include "library/doubles/ScriptedRecordingAudioPlayerFactory.h"
#include "library/model/LibraryWindowModel.h"
#include "library/sheets/LibraryCutoffChooser.h"
#include "library/window/LibraryWindow.h"
#include "notifications/rows/ZoneCalendar.h"
#include "servers/dbus/PrivateBus.h"
#include "settings/JsonUserDefaults.h"
#include "settings/doubles/ScriptedLoginItem.h"
#include "settings/kit/SettingsButton.h"
#include "settings/kit/SettingsInk.h"
#include "settings/kit/SettingsRow.h"
#include "settings/panes/SettingsPopLabel.h"
#include "settings/storage/FileManagerFolderRevealer.h"
#include "settings/storage/StorageCutoffSheet.h"
#include "settings/storage/StorageMeterBar.h"
#include "settings/storage/StorageMoveSheet.h"
#include "settings/storage/StoragePaneHost.h"
#include "settings/storage/StorageThresholdPicker.h"
#include "settings/store/RuzoviredSettingsStore.h"
#include "settings/window/SettingsSplitWindow.h"
#include "settings/window/SettingsWindow.h"
#include "settings/window/SettingsWindowHost.h"
#include "storage/LiveRecordingsFolderProbe.h"

namespace ruzovired {
namespace {

using Changer = RecordingsFolderChanger;

// The Storage pane in its host over a real settings document, real stores and the live probe; the
// live check, the folder picker and the reveal are the test's, and both waits are driven by hand.
class StoragePaneFixture : public ::testing::Test {
  protected:
    // Members are initialised before this body runs, so root already points into the scratch
    // folder. The folder has to be there for the default location to resolve to it.
    StoragePaneFixture() { std::filesystem::create_directories(root); }

    // Makes a new, independent model at each call. The models share the fixture's settings file,
    // keys, players and sleeper, so two of them see the same recordings without sharing a
    // snapshot.
    std::unique_ptr<LibraryWindowModel> makeLibrary() {
        LibraryWindowModel::Dependencies deps;
        // The settings are loaded afresh at each call. That is how a model finds the new folder
        // after a move, with nobody telling it the path.
        deps.resolveFolder = [this] {
            return RecordingsFolder::resolve(RuzoviredSettings::load(*defaults).recordingsFolder, root, probe)
                .audioRoot();
        };
        deps.openStore = [this](const std::filesystem::path& at) {
            // Library and playback share one store for the folder. The key store belongs to the
            // fixture, so a store opened later on another folder works with the same keys.
            auto opened = std::make_shared<RecordingStore>(at, keys);
            return LibraryStoreAccess{.root = at,
                                      .library = std::make_shared<RecordingLibrary>(opened, defaults),
                                      .playback = std::make_shared<RecordingPlayback>(opened, players)};
        };
        deps.refreshSleeper = sleeper;
        deps.now = [] { return std::chrono::system_clock::now(); };
        deps.calendar = [] { return *ZoneCalendar::named("UTC"); };
        return std::make_unique<LibraryWindowModel>(std::move(deps));
    }

    // Builds the changer around the settings and library it is given. The library is captured by
    // reference, so it must outlive the changer.
    std::unique_ptr<Changer> makeChanger(RuzoviredSettingsStore& settings, LibraryWindowModel& library) {
        Changer::Dependencies deps;
        deps.defaultRoot = [this] { return root; };
        deps.probe = probe;
        // Reads the fixture's flag when asked, so a test can start or end a recording after the
        // host has been built.
        deps.isLive = [this] { return live; };
        deps.pickFolder = [this](const std::filesystem::path& startAt) {
            // Notes where the dialog would have opened and answers with the test's choice. An
            // empty choice acts as a dialog closed without picking.
            pickedFrom.push_back(startAt);
            return picked;
        };
        deps.reloadLibrary = [&library] { library.reload(); };
        // This is a copy, so a test that replaces file operations has to do so before it builds
        // the host.
        deps.fileSystem = fileSystem;
        return std::make_unique<Changer>(settings, std::move(deps));
    }

    std::unique_ptr<StoragePaneHost> makeHost() {
        StoragePane::Environment env;
        env.calendar = [] { return *ZoneCalendar::named("UTC"); };
        env.onReveal = [this](const std::filesystem::path& folder) { reveals.push_back(folder); };
        // With the scratch folder as home, paths under it are shortened, and the tests can expect
        // "~/Recordings" whatever the real temporary path is.
        env.home = scratch.path();
        auto host = std::make_unique<StoragePaneHost>(
            store, [this] { return makeLibrary(); },
            [this](RuzoviredSettingsStore& settings, LibraryWindowModel& library) {
                return makeChanger(settings, library);
            },
            poll, env);
        host->resize(560, 620);
        return host;
    }

    // The row may have no detail label at all, in which case the text is empty.
    std::string folderDetail(const StoragePaneHost& host) const {
        const QLabel* detail = host.pane().folderRow().detail();
        return detail ? detail->text().toStdString() : std::string();
    }

    // The order of these members matters: root and defaults are built from scratch, and store from
    // defaults. On destruction the order is reversed, so the folder goes after those that use it.
    testing::TempDir scratch;
    std::filesystem::path root = scratch / "Recordings";
    std::shared_ptr<JsonUserDefaults> defaults =
        std::make_shared<JsonUserDefaults>(scratch / "defaults.json");
    RuzoviredSettingsStore store{*defaults, [](const RuzoviredSettings&) {}};
    RecordingsFolderProbe probe = liveRecordingsFolderProbe();
    std::shared_ptr<RecordingKeyStore> keys = std::make_shared<InMemoryRecordingKeyStore>();
    std::shared_ptr<ScriptedRecordingAudioPlayerFactory> players =
        std::make_shared<ScriptedRecordingAudioPlayerFactory>();
    // Two separate waits are driven by hand: the sleeper holds the library's refresh loop, and the
    // scheduler below holds the poll that asks whether a recording is running.
    std::shared_ptr<testing::GateSleeper> sleeper = std::make_shared<testing::GateSleeper>();
    std::shared_ptr<ManualHaloDelayScheduler> poll = std::make_shared<ManualHaloDelayScheduler>();
    bool live = false;
    std::optional<std::filesystem::path> picked;
    // Where each folder dialog was asked to open.
    std::vector<std::filesystem::path> pickedFrom;
    std::vector<std::filesystem::path> reveals;
    RecordingsFolderMover::FileSystem fileSystem = RecordingsFolderMover::FileSystem::live();
};

TEST_F(StoragePaneFixture, anEmptyLibraryShowsNothingUsedAndOffersNoCutoff) {
    auto host = makeHost();
    host->show();

    const auto& pane = host->pane();
    EXPECT_EQ(pane.figuresText(), QString::fromUtf8("0 B \u00b7 0 recordings"));
    EXPECT_EQ(pane.meter().fraction(), 0);
    EXPECT_EQ(pane.retentionText(), "Recordings are never deleted automatically.");
    EXPECT_FALSE(pane.chooseButton().isEnabled());
    // isVisibleTo() asks whether the button itself is hidden within the host, so the result does
    // not depend on the host really being on screen.
    EXPECT_FALSE(pane.resetButton().isVisibleTo(host.get())) << "no saved choice, nothing to reset";
    EXPECT_TRUE(pane.changeButton().isEnabled());
    EXPECT_EQ(folderDetail(*host), "~/Recordings");
    EXPECT_EQ(pane.thresholdPicker().currentText(), "40 GB");
}

TEST_F(StoragePaneFixture, choosingEightyGigabytesIsStoredAndTheBarFollowsAtOnce) {
    testing::writeFinishedRecordings(root, 2, 400'000);
    auto host = makeHost();
    host->show();
    const auto total = host->library().snapshot().totalBytes();
    ASSERT_GT(total, 0);

    // activated is the signal a combo box sends for a choice made by the user, so sending it
    // stands in for a click. Index 3 is the last of the four entries, 80 GB.
    emit host->pane().thresholdPicker().activated(3);

    EXPECT_EQ(store.settings().storageWarnBytes, 80'000'000'000);
    // A second defaults object reads the file anew, which shows that the value reached the disk
    // and not only the store in memory.
    EXPECT_EQ(RuzoviredSettings::load(JsonUserDefaults(scratch / "defaults.json")).storageWarnBytes,
              80'000'000'000);
    EXPECT_DOUBLE_EQ(host->pane().meter().fraction(), double(total) / 80'000'000'000.0);
}

struct ThresholdCase {
    const char* name;
    std::int64_t belowTotal;  // the threshold is the total minus this
    double fraction;
    bool warns;
};

// With the threshold one byte under the total, the ratio is just above 1 and has to be capped at
// exactly 1.0, with the warning colour. With the threshold equal to the total, the bar is just as
// full but keeps the accent colour, so fullness alone must not trigger the warning.
TEST_F(StoragePaneFixture, theBarIsFullPastTheThresholdAndWarnsOnlyAboveIt) {
    testing::writeFinishedRecordings(root, 1, 5'000);
    auto host = makeHost();
    host->show();
    const auto total = host->library().snapshot().totalBytes();
    const std::vector<ThresholdCase> cases{
        {"over", 1, 1.0, true},
        {"exactly at", 0, 1.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.set(&RuzoviredSettings::storageWarnBytes, total - c.belowTotal);
        host->library().reload();

        EXPECT_EQ(host->pane().meter().fraction(), c.fraction);
        // The warning colour depends on the scheme, so it is resolved against the meter itself.
        EXPECT_EQ(
            host->pane().meter().fillColour(),
            c.warns ? LibraryPalette::statusWarn().resolved(&host->pane().meter()) : SettingsInk::accent());
        // With no matching entry the box has no current index, and the actual threshold appears as
        // the placeholder. The user still sees the stored value although it cannot be picked from
        // the list.
        EXPECT_EQ(host->pane().thresholdPicker().currentIndex(), -1) << "a threshold of none of the four";
        EXPECT_EQ(host->pane().thresholdPicker().placeholderText().toStdString(),
                  LibraryFormat::size(total - c.belowTotal));
    }
}

// A picture draws the threshold as the still label of the other pop-up menus; live, the box fits
// what it shows, as a plain box holding only that text would.
TEST_F(StoragePaneFixture, aSnapshotDrawsTheThresholdAsTheStillLabelOfWhatItShows) {
    struct StillThresholdCase {
        const char* name;
        std::int64_t stored;
    };
    const std::vector<StillThresholdCase> cases{
        {"one of the four", 40'000'000'000},
        {"none of the four, shown as the placeholder", 123'456'789'012},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.set(&RuzoviredSettings::storageWarnBytes, c.stored);
        const auto text = QString::fromStdString(LibraryFormat::size(c.stored));
        // This local live is a host and hides the fixture's flag of the same name within the loop.
        auto live = makeHost();
        live->show();
        auto pictured = makeHost();
        // The mark is set before show(), so the pane is already in its still form when it first
        // appears.
        AppearanceService::setSnapshotRendering(pictured.get(), true);
        pictured->show();

        StorageThresholdPicker& still = pictured->pane().thresholdPicker();
        EXPECT_TRUE(still.isStill());
        EXPECT_EQ(still.shownText(), text);
        EXPECT_EQ(still.sizeHint(), SettingsPopLabel(text).sizeHint()) << "no face around the label";
        EXPECT_TRUE(still.accessibleName().isEmpty());
        EXPECT_EQ(still.focusPolicy(), Qt::NoFocus);
        // Even a direct request must not open a popup, since the still form is only a label.
        still.showPopup();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

        const StorageThresholdPicker& box = live->pane().thresholdPicker();
        // The reference is a combo box with the same font that holds just this text and sizes
        // itself to its contents. The live box must be at least as wide, or the text would be cut
        // off.
        QComboBox plain;
        plain.setFont(box.font());
        plain.setSizeAdjustPolicy(QComboBox::AdjustToContents);
        plain.addItem(text);
        EXPECT_FALSE(box.isStill());
        EXPECT_EQ(box.accessibleName().toStdString(), StoragePane::thresholdTitle);
        EXPECT_GE(box.width(), plain.sizeHint().width()) << "the box cuts what it shows";
    }
}

TEST_F(StoragePaneFixture, anUnavailableChoiceShowsItsPathAndWhyWhileRevealShowsTheDefaultFolder) {
    // "Unplugged" is saved as the choice but never created, which makes it unavailable. The detail
    // then holds two lines, the path and the reason, and revealing goes to the folder really in
    // use.
    store.set(&RuzoviredSettings::recordingsFolder,
              std::optional(RecordingsFolderChoice::fromURL(scratch / "Unplugged")));
    auto host = makeHost();
    host->show();

    EXPECT_EQ(folderDetail(*host),
              "~/Unplugged\nUnplugged isn't available, so recordings are going to the default folder.");
    EXPECT_TRUE(host->pane().resetButton().isVisibleTo(host.get()));
    host->pane().revealButton().click();
    EXPECT_EQ(reveals, std::vector<std::filesystem::path>{root});
}

TEST_F(StoragePaneFixture, showingRunsOneRefreshLoopAndOneLivePollAndHidingStopsBoth) {
    auto host = makeHost();

    host->show();
    ASSERT_TRUE(sleeper->waitForWaiting(1));
    EXPECT_EQ(poll->pendingDelay(), 2.0);
    EXPECT_TRUE(host->library().isAutoRefreshing());

    host->hide();
    EXPECT_FALSE(host->library().isAutoRefreshing());
    EXPECT_FALSE(poll->hasPending());

    // The second show() finds the widget visible already and must not start anything again. That
    // leaves one refresh wait of 3.0 and one scheduled poll for each of the two times the pane
    // came on screen, hence two of each.
    host->show();
    host->show();
    ASSERT_TRUE(sleeper->waitForWaiting(1));
    EXPECT_EQ(sleeper->requests(), (std::vector<double>{3.0, 3.0}));
    EXPECT_EQ(poll->scheduleCount(), 2);
}

TEST_F(StoragePaneFixture, aRecordingBlocksTheFolderButtonsWithinOnePollAndReleasesThemAfter) {
    // The default folder is saved as an explicit choice, so there is something to reset and the
    // Reset button takes part in the test.
    store.set(&RuzoviredSettings::recordingsFolder, std::optional(RecordingsFolderChoice::fromURL(root)));
    auto host = makeHost();
    host->show();
    ASSERT_TRUE(host->pane().changeButton().isEnabled());

    live = true;
    // fire() runs the pending poll at once. The flag alone changes nothing in the pane until a
    // poll has read it.
    ASSERT_TRUE(poll->fire());
    EXPECT_EQ(folderDetail(*host), "~/Recordings\nFinish the recording first.");
    EXPECT_FALSE(host->pane().changeButton().isEnabled());
    EXPECT_FALSE(host->pane().resetButton().isEnabled());

    // The button is enabled by force so that the click gets through. This shows that a running
    // recording stops the change itself, not just the button.
    host->pane().changeButton().setEnabled(true);
    host->pane().changeButton().click();
    testing::drainPostedEvents();
    EXPECT_TRUE(pickedFrom.empty()) << "no folder dialog while recording";

    live = false;
    ASSERT_TRUE(poll->fire());
    EXPECT_EQ(folderDetail(*host), "~/Recordings");
    EXPECT_TRUE(host->pane().changeButton().isEnabled());
}

struct PickerStartCase {
    const char* name;
    // The saved choice under the scratch folder; nothing: the default folder.
    std::optional<std::string> chosen;
    bool chosenExists;
    // Where the dialog opens, under the scratch folder.
    std::string startsAt;
};

// Adds a parameter to the existing fixture, so the cases can use its host and recording folder
// picker.
class StoragePaneFolderPicker : public StoragePaneFixture,
                                public ::testing::WithParamInterface<PickerStartCase> {};

// The fixture's choice stays empty, so the picker acts as if cancelled: only the starting folder
// is noted and nothing is moved.
TEST_P(StoragePaneFolderPicker, changeOpensTheFolderDialogAtTheFolderInUse) {
    if (GetParam().chosen) {
        const auto chosen = scratch / *GetParam().chosen;
        if (GetParam().chosenExists)
            std::filesystem::create_directories(chosen);
        store.set(&RuzoviredSettings::recordingsFolder,
                  std::optional(RecordingsFolderChoice::fromURL(chosen)));
    }
    auto host = makeHost();
    host->show();

    host->pane().changeButton().click();
    // The starting folder is read only after posted events have been handled, so a dialog request
    // queued by the click is counted as well.
    testing::drainPostedEvents();

    EXPECT_EQ(pickedFrom, std::vector<std::filesystem::path>{scratch / GetParam().startsAt});
}

INSTANTIATE_TEST_SUITE_P(
    Folders, StoragePaneFolderPicker,
    ::testing::Values(PickerStartCase{"theDefaultFolder", std::nullopt, false, "Recordings"},
                      PickerStartCase{"aChosenFolder", "Meetings", true, "Meetings"},
                      // Recordings go to the default folder while the chosen one is gone.
                      PickerStartCase{"aChosenFolderThatIsGone", "Meetings", false, "Recordings"}),
    [](const auto& info) { return std::string(info.param.name); });

// The changer's own dialog, as the Storage pane opens it when nothing else picks: it is found on
// screen, its folder read, and closed.
struct PanelStartCase {
    const char* name;
    std::function<std::filesystem::path(const std::filesystem::path& scratch)> startAt;
    std::function<std::filesystem::path(const std::filesystem::path& scratch)> opensAt;
};

class RecordingsFolderPanel : public ::testing::TestWithParam<PanelStartCase> {};

// openPanel() does not return until its dialog is closed. The timer therefore has to be started
// first: it fires inside the dialog's own event loop, reads the folder and closes the dialog.
// Rejecting it is also what lets the call return, with no folder.
TEST_P(RecordingsFolderPanel, opensAtTheGivenFolderOrTheNearestOneThatIsThere) {
    testing::TempDir scratch;
    std::filesystem::create_directories(scratch / "Recordings");
    std::optional<std::filesystem::path> openedAt;
    QTimer finder;
    finder.setInterval(10);
    QObject::connect(&finder, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            // The check for visibility leaves out a dialog that exists but has not been opened
            // yet. The timer simply tries again ten milliseconds later.
            if (dialog && dialog->isVisible()) {
                openedAt = dialog->directory().absolutePath().toStdString();
                finder.stop();
                dialog->reject();
                return;
            }
        }
    });
    finder.start();

    EXPECT_EQ(Changer::openPanel(GetParam().startAt(scratch.path())), std::nullopt) << "closed unchosen";

    EXPECT_EQ(openedAt, GetParam().opensAt(scratch.path()));
}

// For "Recordings/a/b" neither b nor a exists, so the dialog opens at the nearest existing parent,
// "Recordings". An empty path has no parent to fall back on and leads to the home folder.
INSTANTIATE_TEST_SUITE_P(
    Folders, RecordingsFolderPanel,
    ::testing::Values(
        PanelStartCase{"anExistingFolder", [](const auto& scratch) { return scratch / "Recordings"; },
                       [](const auto& scratch) { return scratch / "Recordings"; }},
        PanelStartCase{"aFolderNotMadeYet",
                       [](const auto& scratch) { return scratch / "Recordings" / "a" / "b"; },
                       [](const auto& scratch) { return scratch / "Recordings"; }},
        PanelStartCase{"noFolder", [](const auto&) { return std::filesystem::path(); },
                       [](const auto&) { return std::filesystem::path(QDir::homePath().toStdString()); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoragePaneFixture, closingEitherSheetCancelsTheMoveOrReturnsToBrowsing) {
    testing::writeFinishedRecordings(root, 2);
    picked = scratch / "Meetings";
    std::filesystem::create_directories(*picked);
    auto host = makeHost();
    host->show();

    // The picker answers at once with "Meetings". As there are recordings to take along, the
    // changer asks first, and the pane shows the sheet for that phase.
    host->folder()->change();
    StorageMoveSheet* moveSheet = host->pane().moveSheet();
    ASSERT_NE(moveSheet, nullptr);
    EXPECT_EQ(moveSheet->titleText(), "Move 2 recordings to Meetings?");
    EXPECT_TRUE(moveSheet->moveButton().isDefault());
    EXPECT_FALSE(host->pane().changeButton().isEnabled()) << "Change… is disabled behind the sheet";
    // Rejecting the sheet must also bring the changer back to Idle. The pane drops its sheet with
    // it, so a later change can start afresh.
    moveSheet->reject();
    EXPECT_TRUE(std::holds_alternative<Changer::Idle>(host->folder()->phase()));
    EXPECT_EQ(host->pane().moveSheet(), nullptr);

    host->pane().chooseButton().click();
    StorageCutoffSheet* cutoffSheet = host->pane().cutoffSheet();
    ASSERT_NE(cutoffSheet, nullptr);
    EXPECT_NE(cutoffSheet->chooser(), nullptr);
    // The cutoff sheet belongs to the library's mode, not to the changer, so closing it must put
    // the library back to browsing.
    cutoffSheet->reject();
    EXPECT_TRUE(std::holds_alternative<LibraryMode::Browsing>(host->library().mode().value));
    EXPECT_EQ(host->pane().cutoffSheet(), nullptr);
}

struct SheetKeyCase {
    const char* name;
    Qt::Key key;
    bool moves;
};

TEST_F(StoragePaneFixture, theMoveSheetCancelsOnEscapeAndMovesOnReturn) {
    // Escape comes first because it leaves both recordings and the setting untouched, so the
    // second round starts from the same state. Return then really moves them.
    const std::vector<SheetKeyCase> cases{
        {"escape", Qt::Key_Escape, false},
        {"return", Qt::Key_Return, true},
    };
    testing::writeFinishedRecordings(root, 2);
    picked = scratch / "Meetings";
    std::filesystem::create_directories(*picked);
    auto host = makeHost();
    host->show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host->folder()->change();
        StorageMoveSheet* sheet = host->pane().moveSheet();
        ASSERT_NE(sheet, nullptr);
        // The focus sits on the Move button, yet the key is sent to the sheet, so Escape must
        // cancel even with that button focused.
        sheet->moveButton().setFocus();

        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QApplication::sendEvent(sheet, &press);
        // Idle is the end of both ways out. A cancelled change gets there directly, a confirmed
        // one only after its files have been moved, so the counts below are read after the work is
        // done.
        ASSERT_TRUE(testing::waitUntil(
            [&] { return std::holds_alternative<Changer::Idle>(host->folder()->phase()); }));

        EXPECT_EQ(host->pane().moveSheet(), nullptr);
        EXPECT_EQ(store.settings().recordingsFolder.has_value(), c.moves);
        EXPECT_EQ(testing::recordingDigests(*picked).size(), c.moves ? 2u : 0u);
    }
}

// The same with a tmpfs of its own as the place recordings move to.
class StoragePaneMoveFixture : public StoragePaneFixture {
  protected:
    // Puts source and target on different file systems: the recordings start in the build tree and
    // go to the tmpfs. A plain rename cannot cross that border, so the files must be copied. root
    // is replaced before a host exists, and the factories read it only when called.
    void SetUp() override {
        if (!tmpfs.mounted()) {
            GTEST_SKIP() << tmpfs.why();
        }
        std::filesystem::create_directories(build.path() / "tmpfs" / "Meetings");
        picked = build.path() / "tmpfs" / "Meetings";
        std::filesystem::remove_all(root);
        root = build.path() / "Recordings";
        std::filesystem::create_directories(root);
    }

    // The mount takes its path from the folder above it, so the folder has to be declared first.
    // On destruction the mount object goes before the folder that contains it.
    testing::BuildTreeFolder build;
    testing::TmpfsMount tmpfs{build.path() / "tmpfs"};
};

TEST_F(StoragePaneMoveFixture, aMoveShowsItsProgressInTheFolderRowAndTheListFollowsTheRecordings) {
    testing::writeFinishedRecordings(root, 3);
    auto host = makeHost();
    host->show();
    std::vector<std::string> details;
    // The detail line is sampled at each change, since the progress texts are gone again once the
    // move has ended and the wait below returns.
    QObject::connect(host->folder(), &Changer::changed, [&] { details.push_back(folderDetail(*host)); });

    host->folder()->change();
    ASSERT_NE(host->pane().moveSheet(), nullptr);
    host->pane().moveSheet()->moveButton().click();
    ASSERT_TRUE(
        testing::waitUntil([&] { return std::holds_alternative<Changer::Idle>(host->folder()->phase()); }));

    const auto movingLine = "\n" + RecordingsFolderChanger::progress(2, 3);
    // It is enough that "2 of 3" was among the samples at some point. The line starts with a line
    // break because the path stands above it in the same detail.
    EXPECT_TRUE(std::any_of(details.begin(), details.end(),
                            [&](const std::string& detail) { return detail.ends_with(movingLine); }));
    EXPECT_EQ(host->library().snapshot().rows.size(), 3u);
    EXPECT_EQ(host->library().meetingsSnapshot().rows.size(), 3u);
    EXPECT_EQ(host->pane().figuresText().toStdString().find("3 recordings") != std::string::npos, true);
    EXPECT_EQ(host->pane().location(), build.path() / "tmpfs" / "Meetings");
}

// In the whole window: the Storage pane moves the recordings, then the Meetings list, a library
// model of its own, lists them from the new folder once it comes on screen.
TEST_F(StoragePaneFixture, afterAMoveInTheWindowTheMeetingsListShowsTheMovedRecordings) {
    testing::writeFinishedRecordings(root, 3);
    picked = scratch / "Elsewhere";
    std::filesystem::create_directories(*picked);
    SettingsWindowHost::Dependencies deps;
    deps.defaults = defaults.get();
    deps.makeLoginItem = [] {
        return std::make_unique<ScriptedLoginItem>(std::make_shared<ScriptedLoginItem::State>());
    };
    // The window calls this factory for its own needs, so the Storage pane and the Meetings list
    // get separate models. Only the saved folder links them.
    deps.makeLibrary = [this] { return makeLibrary(); };
    deps.makeFolderChanger = [this](RuzoviredSettingsStore& settings, LibraryWindowModel& library) {
        return makeChanger(settings, library);
    };
    SettingsWindowHost window(std::move(deps));
    window.presentPane(SettingsPane::storage);
    auto* storage = dynamic_cast<StoragePaneHost*>(window.window()->split().paneView(SettingsPane::storage));
    auto* meetings = dynamic_cast<LibraryWindow*>(window.window()->split().paneView(SettingsPane::meetings));
    ASSERT_NE(storage, nullptr);
    ASSERT_NE(meetings, nullptr);

    storage->folder()->change();
    ASSERT_NE(storage->pane().moveSheet(), nullptr);
    storage->pane().moveSheet()->moveButton().click();
    ASSERT_TRUE(testing::waitUntil(
        [&] { return std::holds_alternative<Changer::Idle>(storage->folder()->phase()); }));
    ASSERT_EQ(testing::recordingDigests(*picked).size(), 3u);
    EXPECT_EQ(storage->library().snapshot().rows.size(), 3u);

    window.presentPane(SettingsPane::meetings);
    // The Meetings model was not the one the changer reloaded. It has to look up the folder again
    // when its pane is presented, which may take a few turns of the event loop, hence the wait.
    EXPECT_TRUE(testing::waitUntil([&] { return meetings->model().meetingsSnapshot().rows.size() == 3u; }));
    EXPECT_EQ(meetings->model().snapshot().rows.size(), 3u);
}

// Pictures of the pane and its sheets in both schemes, written to "storage-pictures/" in the
// working folder for a person to look at; the test checks only that each was drawn.
TEST_F(StoragePaneFixture, picturesOfThePaneAndItsSheetsInBothSchemes) {
    std::filesystem::create_directories("storage-pictures");
    std::mutex gateLock;
    std::condition_variable gateChanged;
    bool released = false;
    int copies = 0;
    const auto liveCopy = fileSystem.copy;
    // Both folders lie in the same scratch folder, where a rename would do. Answering false forces
    // the copying path, which is the one that can be held halfway for a picture. It must be in
    // place before makeHost() copies the file operations.
    fileSystem.isSameVolume = [](const std::filesystem::path&, const std::filesystem::path&) {
        return false;
    };
    // The second copy waits at the gate, so the move stands still with one of three recordings
    // done. The copies run off the main thread, which meanwhile draws the picture and then opens
    // the gate.
    fileSystem.copy = [&, liveCopy](const std::filesystem::path& from, const std::filesystem::path& to) {
        {
            // The lock covers only the counter and the wait, and wait() gives it up while blocked.
            // The copying itself runs without it, so the main thread can take the lock at any
            // time.
            std::unique_lock lock(gateLock);
            if (++copies == 2) {
                gateChanged.wait(lock, [&] { return released; });
            }
        }
        liveCopy(from, to);
    };
    const auto save = [](QWidget& widget, const std::string& name) {
        // Pending layout and paint requests are handled first, so the picture shows the state the
        // test has just set.
        testing::drainPostedEvents();
        const QPixmap picture = widget.grab();
        EXPECT_FALSE(picture.isNull()) << name;
        EXPECT_TRUE(picture.save(QString::fromStdString("storage-pictures/" + name + ".png"))) << name;
    };
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        const std::string suffix = scheme == ColorScheme::light ? "-light" : "-dark";
        // The light round leaves its recordings moved and its settings changed. Emptying the
        // default folder and clearing the choice lets the dark round begin with an empty library
        // again.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        store.set(&RuzoviredSettings::recordingsFolder, std::optional<RecordingsFolderChoice>{});
        store.set(&RuzoviredSettings::storageWarnBytes, std::int64_t(40'000'000'000));
        auto host = makeHost();
        AppearanceService::forceScheme(host.get(), scheme);
        host->show();
        save(*host, "storage-empty" + suffix);

        testing::writeFinishedRecordings(root, 3, 300'000);
        store.set(&RuzoviredSettings::storageWarnBytes, std::int64_t(500'000));
        host->library().reload();
        save(*host, "storage-over-threshold" + suffix);

        store.set(&RuzoviredSettings::recordingsFolder,
                  std::optional(RecordingsFolderChoice::fromURL(scratch / "Unplugged")));
        host->library().reload();
        save(*host, "storage-unavailable" + suffix);

        store.set(&RuzoviredSettings::recordingsFolder, std::optional<RecordingsFolderChoice>{});
        // A target folder for each scheme keeps the dark round from finding the recordings that
        // the light round moved.
        picked = scratch / ("Meetings" + suffix);
        std::filesystem::create_directories(*picked);
        host->folder()->change();
        ASSERT_NE(host->pane().moveSheet(), nullptr);
        save(*host->pane().moveSheet(), "storage-move-sheet" + suffix);
        {
            std::lock_guard lock(gateLock);
            // The gate is closed again and the count starts at zero before the move begins, or the
            // second round would run through without stopping.
            copies = 0;
            released = false;
        }
        host->pane().moveSheet()->moveButton().click();
        // Moving{1, 3} is the state in which the second copy is held, so the picture can be taken
        // without racing the move.
        ASSERT_TRUE(testing::waitUntil([&] {
            return host->folder()->phase() == Changer::Phase{Changer::Moving{1, 3}};
        }));
        save(*host, "storage-moving" + suffix);
        {
            std::lock_guard lock(gateLock);
            // The flag is set under the lock, so the waiting copy cannot miss it between testing
            // the condition and going to sleep.
            released = true;
        }
        gateChanged.notify_all();
        ASSERT_TRUE(testing::waitUntil(
            [&] { return std::holds_alternative<Changer::Idle>(host->folder()->phase()); }));

        host->pane().chooseButton().click();
        ASSERT_NE(host->pane().cutoffSheet(), nullptr);
        save(*host->pane().cutoffSheet(), "storage-cutoff-sheet" + suffix);
        host->pane().cutoffSheet()->reject();
    }
}

// Plays org.freedesktop.FileManager1 on a bus: answers ShowItems and keeps the URIs it was given.
class FakeFileManager final : public QDBusVirtualObject {
  public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != "ShowItems" || message.arguments().isEmpty()) {
            return false;
        }
        shown.append(message.arguments().constFirst().toStringList());
        // The reply matters to the caller: it tells a successful call from one that failed and
        // needs the opener.
        connection.send(message.createReply());
        return true;
    }
    QStringList shown;
};

// Covers both ways to reveal a folder on a private bus, so the desktop's own file manager is not
// involved. At first nobody owns the service name, the call fails and the opener gets the URL.
// Once the fake has registered, the same call must reach it instead. In both cases the space in
// the path has to arrive as %20.
TEST(FileManagerFolderRevealer, asksTheFileManagerForTheFolderUriElseOpensIt) {
    testing::PrivateBus bus;
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), "storage-reveal-client");
    ASSERT_TRUE(client.isConnected());
    std::vector<QUrl> opened;
    const FileManagerFolderRevealer revealer(client, [&opened](const QUrl& url) { opened.push_back(url); });

    revealer.reveal("/home/ada/My Meetings");
    ASSERT_TRUE(testing::waitUntil([&] { return !opened.empty(); })) << "no file manager: the opener";
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl("file:///home/ada/My%20Meetings")});

    FakeFileManager fileManager;
    {
        // The handle ends with this block, but the named connection stays open until it is
        // disconnected by name below, so the service goes on answering.
        QDBusConnection service = QDBusConnection::connectToBus(bus.address(), "storage-reveal-service");
        // The object is registered before the name, so a caller that finds the service also finds
        // the object behind it.
        ASSERT_TRUE(service.registerVirtualObject("/org/freedesktop/FileManager1", &fileManager));
        ASSERT_TRUE(service.registerService("org.freedesktop.FileManager1"));
    }
    revealer.reveal("/home/ada/My Meetings");
    ASSERT_TRUE(testing::waitUntil([&] { return !fileManager.shown.isEmpty(); }));
    EXPECT_EQ(fileManager.shown, QStringList{"file:///home/ada/My%20Meetings"});
    testing::drainPostedEvents();
    // The count is still one from the first reveal: with a file manager that answers, the opener
    // must not run as well.
    EXPECT_EQ(opened.size(), 1u);
    QDBusConnection::disconnectFromBus("storage-reveal-service");
    QDBusConnection::disconnectFromBus("storage-reveal-client");
}

}  // namespace
}  // namespace ruzovired
