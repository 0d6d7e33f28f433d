/*
 * Checks the hooks through which the application shell drives the menu bar model: quitting,
 * sleeping, waking, opening URLs and coming forward. The fixture builds a real model over doubles
 * and takes the hooks from a `ModelShellBinding`. The tests call them directly, or let a real
 * `ApplicationShell` or sleep inhibitor call them against a played logind. The fake session and
 * the recording flows write to one shared journal, which shows the order of effects. Work handed
 * to the two manual executors waits until a test drains them.
 */
#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <optional>
#include <string>

#include "FakeLogind.h"
#include "LaunchTestSupport.h"
#include "common/LogCapture.h"
#include "common/TempDir.h"
#include "launch/ApplicationShell.h"
#include "launch/LogindSleepInhibitor.h"
#include "launch/ModelShellBinding.h"
#include "model/MenuBarModel.h"
#include "model/ModelFlowMap.h"
#include "model/doubles/ModelFakes.h"
#include "model/doubles/RecordingModelFlows.h"
#include "model/folder/RecordingsFolderFlow.h"
#include "model/notices/DesktopNotices.h"
#include "settings/doubles/InMemoryUserDefaults.h"
#include "storage/FolderMoves.h"
#include "support/doubles/ManualExecutor.h"

namespace ruzovired {
namespace {

// An unpaired model over doubles, holding a recording session the test runs or stops.
class ModelShellBindingTest : public ::testing::Test {
  protected:
    ModelShellBindingTest() {
        testing::launchTestApplication();
        ModelDependencies deps;
        // With manual executors the test decides when posted work runs, so it can look at the
        // state before and after a worker's turn.
        deps.mainExecutor = main;
        deps.background = background;
        deps.flows = flows;
        deps.env =
            AppEnvironment(*Url::parse("http://127.0.0.1:9/"), *Url::parse("https://a.example/appcast.xml"),
                           *Url::parse("https://127.0.0.1:9/"), "binding-anon", std::nullopt, std::nullopt,
                           "ai.brenvale.ruzovired");
        deps.store = std::make_shared<ScriptedCredentialStore>();
        deps.defaults = std::make_shared<InMemoryUserDefaults>();
        deps.supportDirOverride = folder.path();
        deps.openURL = [](const std::string&) {};
        deps.terminate = [] {};
        deps.now = [] { return std::chrono::system_clock::now(); };
        deps.openSettingsWindow = [this](MenuBarModel&) {
            ++settingsOpened;
            return true;
        };
        model = std::make_unique<MenuBarModel>(std::move(deps));
        model->start();
        // One journal for the session and the flows, so that the order between a stop and an
        // auto-stop can be compared in a single list.
        session->journal = flows->journal = journal;
        model->setRecordingSession(session);
        binding = std::make_unique<ModelShellBinding>(*model);
        hooks = binding->hooks();
        // Drops whatever starting the model and setting the session wrote, so each test's expected
        // journal begins with its own first hook.
        journal->clear();
    }

    testing::LogCapture logs;
    testing::TempDir folder;
    ModelJournal journal = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> background = std::make_shared<ManualExecutor>();
    std::shared_ptr<RecordingModelFlows> flows = std::make_shared<RecordingModelFlows>();
    std::shared_ptr<FakeCaptureSession> session = std::make_shared<FakeCaptureSession>();
    int settingsOpened = 0;
    std::unique_ptr<MenuBarModel> model;
    std::unique_ptr<ModelShellBinding> binding;
    ShellHooks hooks;
};

TEST_F(ModelShellBindingTest, aQuitWhileRecordingSettlesTheAutoStopThenStopsAsRequested) {
    // Without this the stop hook finds nothing to stop, as the next test shows.
    session->running = true;
    hooks.settlePendingAutoStop();
    hooks.stopRecordingRequested();
    EXPECT_EQ(*journal, (std::vector<std::string>{"finishPendingAutoStop", "stopRecording requested"}));
}

TEST_F(ModelShellBindingTest, aQuitWithNothingRecordingStopsNothing) {
    // The hook returns something to wait on only if a recording had to be stopped; an empty result
    // lets the quit go straight on.
    EXPECT_FALSE(hooks.stopRecordingRequested()) << "nothing to wait for";
    EXPECT_TRUE(journal->empty());
}

TEST_F(ModelShellBindingTest, aQuitDuringAMoveOfRecordingsSaysSoAndWaitsForTheMoveAlone) {
    int noticesPlaced = 0;
    NotificationHooks notices;
    notices.placeFolderMoveNotice = [&] { ++noticesPlaced; };
    // Replaces the desktop's notices by a counter, so the test can tell in which executor's turn
    // the notice is placed.
    model->flowMap().desktopNotices().start(notices);
    // Lets work left over from the start run now, so a notice counted later can come only from the
    // hooks called below.
    background->drain();
    main->drain();
    EXPECT_FALSE(hooks.finishFolderMove()) << "no move, nothing to wait for";
    background->drain();
    EXPECT_EQ(noticesPlaced, 0);

    // A move counts as running for as long as its pass is held, so holding one stands for a move
    // without touching a file.
    std::optional<FolderMoves::Pass> moving = model->flowMap().recordingsFolderFlow().moves()->begin();
    const auto moved = hooks.finishFolderMove();
    ASSERT_TRUE(moved);
    EXPECT_EQ(noticesPlaced, 0) << "the notice waits on the notification server: placed from a worker";
    background->drain();
    EXPECT_EQ(noticesPlaced, 1);
    // The pass has to be given back before `moved` is called. That call waits for the move to end,
    // and the pass is held by this same thread.
    moving.reset();
    moved();
}

// The quit as the shell runs it over the binding's hooks, on the test program's own system bus with
// logind played: a move either ends while the quit waits, or hangs past the wait's limit.
struct QuitDuringMoveCase {
    const char* name;
    // How long the quit waits for the move before it gives up on it.
    std::chrono::steady_clock::duration limit;
    bool moveEnds;
    int heldOnceTheLoopEnded;
    int givenUpLines;
};

class ModelShellBindingQuitDuringMove : public ModelShellBindingTest,
                                        public ::testing::WithParamInterface<QuitDuringMoveCase> {};

TEST_P(ModelShellBindingQuitDuringMove, theLoopEndsAndTheShutdownIsHeldOnlyForAMoveThatEnded) {
    testing::FakeLogind logind(testing::privateSystemBusAddress());
    ASSERT_TRUE(logind.isRegistered());
    const auto moves = model->flowMap().recordingsFolderFlow().moves();
    std::optional<FolderMoves::Pass> moving = moves->begin();
    // A second binding over the same model, because the wait's limit is given at construction and
    // the fixture's binding has the default one.
    ModelShellBinding quitting(*model, GetParam().limit);
    {
        ApplicationShell shell(std::nullopt, {});
        shell.start();
        shell.setHooks(quitting.hooks());
        // Queued rather than called, so that the quit is requested once `exec` is turning the loop
        // it has to end.
        QTimer::singleShot(0, &shell, &ApplicationShell::requestQuit);
        // The pass is given back from the same event loop the quit runs in. A quit that blocked
        // the loop while waiting would keep this from running, and the wait would last up to its
        // 24 hours.
        if (GetParam().moveEnds)
            QTimer::singleShot(0, &shell, [&] { moving.reset(); });

        EXPECT_EQ(QCoreApplication::exec(), 0) << "the quit ended the loop";

        // The loop is turned again after `exec` has returned, since the take or release of the
        // inhibitor may still be on its way over the bus.
        ASSERT_TRUE(testing::turnLoopUntil([&] {
            return logind.inhibitCalls().size() == 1 &&
                   logind.heldInhibitors() == GetParam().heldOnceTheLoopEnded;
        })) << logind.heldInhibitors();
        EXPECT_EQ(logind.inhibitCalls()[0],
                  (QStringList{"shutdown", "Orvik", "Finishing moving the recordings to their new folder",
                               "block"}));
        EXPECT_EQ(moves->running(), !GetParam().moveEnds) << "giving up on a move does not end it";
    }
    // The shell is gone with its scope, so an inhibitor kept after a finished move must be
    // released too. In the hung case the count is 0 already.
    EXPECT_TRUE(testing::turnLoopUntil([&] { return logind.heldInhibitors() == 0; }))
        << "whatever is held goes with the process";
    EXPECT_EQ(logs.countContaining("the quit goes on without it"), GetParam().givenUpLines);
}

// With a limit of 0 seconds and a pass that stays held, the quit gives up: nothing is held
// afterwards and one line is logged. With 24 hours and a pass that is returned, the wait ends
// through the move: one inhibitor is still held after the loop and no such line is logged.
INSTANTIATE_TEST_SUITE_P(
    Moves, ModelShellBindingQuitDuringMove,
    ::testing::Values(QuitDuringMoveCase{"hungPastTheLimit", std::chrono::seconds(0), false, 0, 1},
                      QuitDuringMoveCase{"endedWithinTheLimit", std::chrono::hours(24), true, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModelShellBindingTest, sleepSettlesThePendingAutoStopAndOnlyTheOrvikSchemeReachesSignIn) {
    hooks.willSleep();
    // Handed over first and left out of the expected journal: the scheme is compared with letter
    // case counting, so accepting it would show as a second pairing entry.
    hooks.openURLs->handleOpenURL("ORVIK://auth-callback?code=x&state=y");
    hooks.openURLs->handleOpenURL("orvik://auth-callback?code=x&state=y");
    main->drain();
    EXPECT_EQ(*journal, (std::vector<std::string>{"finishPendingAutoStop",
                                                  "completePairing orvik://auth-callback?code=x&state=y"}));
    EXPECT_FALSE(logs.contains("code=")) << "the callback's query is never logged";
}

TEST_F(ModelShellBindingTest, aLaterLaunchWithNothingToOpenOpensTheSettingsWindowOnItsPane) {
    // A pane chosen beforehand, so the check below shows that opening the window leaves the choice
    // alone.
    model->setSettingsPane(SettingsPane::storage);

    hooks.bringForward();

    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(model->settingsPane(), SettingsPane::storage);
}

TEST_F(ModelShellBindingTest, hooksOutlivingTheModelDoNothing) {
    // The binding and the hooks are still there while the model is gone. Each hook has to notice
    // that by itself, as the shell may call one late in the shutdown.
    model.reset();
    hooks.willSleep();
    hooks.didWake();
    hooks.settlePendingAutoStop();
    hooks.stopRecordingRequested();
    hooks.openURLs->handleOpenURL("orvik://auth-callback?code=x&state=y");
    main->drain();
    EXPECT_TRUE(journal->empty());
}

TEST_F(ModelShellBindingTest, logindsSleepSettlesThePendingAutoStopWhileTheInhibitorStillHoldsTheMachine) {
    testing::FakeLogind logind(testing::privateSystemBusAddress());
    ASSERT_TRUE(logind.isRegistered());
    const QString connection = QStringLiteral("model-shell-binding-sleep");
    // Stays at -1 until the will-sleep step has run; the wait below takes any value from 0 up as
    // the sign that it did.
    int heldWhileSettling = -1;
    std::vector<std::string> settled;
    {
        LogindSleepInhibitor inhibitor(LogindSleepInhibitor::Callbacks{[&] {
                                                                           hooks.willSleep();
                                                                           heldWhileSettling =
                                                                               logind.heldInhibitors();
                                                                           // Copied inside the callback and without draining an
                                                                           // executor, so the entry is there only if the
                                                                           // auto-stop was settled before `willSleep` returned.
                                                                           settled = *journal;
                                                                       },
                                                                       [&] { hooks.didWake(); }},
                                       QDBusConnection::connectToBus(QDBusConnection::SystemBus, connection));
        inhibitor.start();
        ASSERT_TRUE(testing::turnLoopUntil([&] { return logind.heldInhibitors() == 1; }));
        logind.announce(true);
        ASSERT_TRUE(
            testing::turnLoopUntil([&] { return heldWhileSettling >= 0 && logind.heldInhibitors() == 0; }));
    }
    QDBusConnection::disconnectFromBus(connection);
    EXPECT_EQ(heldWhileSettling, 1) << "the machine waits until the auto-stop has settled";
    EXPECT_EQ(settled, std::vector<std::string>{"finishPendingAutoStop"});
}

}  // namespace
}  // namespace ruzovired
