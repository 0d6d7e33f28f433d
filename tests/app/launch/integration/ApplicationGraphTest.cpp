// The application as main builds it, on a display, a session bus and a keyring of the test's own,
// against the development server: what each control the user sees does.
#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// The one source of this program that draws text on X11: it carries the leak suppressions.
#include "app/launch/LaunchTestSupport.h"
#include "auth/KeychainCredentialStore.h"
#include "auth/URLSessionTransport.h"
#include "common/DevServerPairing.h"
#include "common/DevServerProcess.h"
#include "common/KeyringSession.h"
#include "common/LogCapture.h"
#include "common/TempDir.h"
#include "consent/FirstRunState.h"
#include "diagnostics/QtLeakSuppressions.h"
#include "halo/HaloController.h"
#include "halo/avatar/AvatarImageCache.h"
#include "halo/cards/idle/HaloIdleMarkView.h"
#include "halo/signin/HaloSignInView.h"
#include "halo/window/HaloPanel.h"
#include "launch/ApplicationGraph.h"
#include "menubar/HaloMenuPopup.h"
#include "model/MenuBarModel.h"
#include "model/ModelFlowMap.h"
#include "model/folder/RecordingsFolderFlow.h"
#include "model/services/ServerStack.h"
#include "servers/dbus/FakeNotificationServer.h"
#include "servers/dbus/FakeStatusNotifierWatcher.h"
#include "servers/dbus/StatusNotifierItemCalls.h"
#include "settings/JsonUserDefaults.h"
#include "settings/window/SettingsSplitWindow.h"
#include "settings/window/SettingsWindow.h"
#include "storage/RecordingStore.h"
#include "support/JsonNesting.h"
#include "updates/ClientTooOldWindowController.h"
#include "upload/UploadState.h"

#ifndef ORVIK_DEV_SERVER
#error "the build names the development server in ORVIK_DEV_SERVER"
#endif
#ifndef ORVIK_DEV_SCENARIO
#error "the build names the development scenario in ORVIK_DEV_SCENARIO"
#endif

namespace ruzovired::testing {
namespace {

using namespace std::chrono_literals;

// The one application object of the program: widgets need a QApplication, made on first use.
bool widgetApplication() {
    static int argc = 1;
    static char name[] = "test_app_launch_integration";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        new QApplication(argc, argv);
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

template <typename Widget>
Widget* visibleTopLevel() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<Widget*>(widget); found && found->isVisible())
            return found;
    }
    return nullptr;
}

enum class Account { signedOut, paired };

class ApplicationGraphTest;

// One control of the application: with this account, once the preparation is done, the status menu
// is opened from the tray, the entry with this key is chosen (none: the menu is only opened; a key
// ending in a dot: that entry of the meeting listed), the button with this title is pressed once it
// shows (the Halo's card, a confirmation box), and the effect must follow. A control with keys is a
// global chord pressed on the desktop instead, the menu left closed.
struct ControlCase {
    const char* name;
    Account account;
    std::optional<std::string> chosen;
    const char* effect;
    std::function<bool(const ApplicationGraphTest&)> happened;
    std::optional<std::string> pressed = std::nullopt;
    std::function<void(ApplicationGraphTest&)> prepare = [](ApplicationGraphTest&) {};
    // What a menu opened again afterwards holds; nothing: it is not opened again.
    std::function<bool(const ApplicationGraphTest&)> reopened = nullptr;
    // The chord as xdotool names it.
    std::optional<std::string> keys = std::nullopt;
    // Without a tray on the desktop the menu is opened from the Halo's mark.
    bool tray = true;
};

// Each case runs in a fresh home: its own settings, keyring items, development server and graph.
class ApplicationGraphTest : public ::testing::TestWithParam<ControlCase> {
  public:
    std::vector<std::string> menuTitles() const {
        std::vector<std::string> titles;
        if (menu)
            for (const auto& item : menu->items())
                titles.push_back(item.title);
        return titles;
    }
    bool menuHolds(const std::vector<std::string>& expected) const {
        const auto titles = menuTitles();
        return std::all_of(expected.begin(), expected.end(), [&](const std::string& title) {
            return std::find(titles.begin(), titles.end(), title) != titles.end();
        });
    }
    bool signInCardShown() const {
        return graph->halo() && dynamic_cast<const HaloSignInView*>(graph->halo()->shownCard()) != nullptr;
    }
    bool browserOpenedTheSignIn() const {
        return openedURLs.size() == 1 && openedURLs.front().rfind(server->authBase(), 0) == 0;
    }
    const MenuBarModel& model() const { return graph->model(); }
    bool settingsPaneShown(SettingsPane pane) const {
        const auto* window = visibleTopLevel<SettingsWindow>();
        return window && window->split().pane() == pane;
    }
    bool browserOpenedTheWorkspace() const {
        return openedURLs == std::vector<std::string>{server->apiBase()};
    }
    bool logged(std::string_view line) const { return log.count(line) == 1; }
    // Opens Settings from the menu and waits until it has the keyboard, as a user's next key finds it.
    void openSettingsWithTheKeyboard() {
        ASSERT_NO_FATAL_FAILURE(openStatusMenu());
        ASSERT_NO_FATAL_FAILURE(choose("settings"));
        ASSERT_TRUE(eventually([&] {
            const auto* window = visibleTopLevel<SettingsWindow>();
            return window && QApplication::activeWindow() == window;
        }));
    }
    // Without a limit of its own: a sanitizer build on a busy machine starts the server and the tray
    // slowly, and the menu of a paired computer waits for the start-up replays. CTest's timeout ends
    // a run that never gets there, and what the wait was on is printed while it goes on.
    bool eventually(const std::function<bool()>& condition) const {
        return turnLoopUntil(condition, std::nullopt, [this] { return waitingState(); });
    }
    // What a wait that goes on prints: the menu, the model's error and the server's last lines.
    std::string waitingState() const {
        if (!server || !graph)
            return std::string("the server ") + (server ? "runs" : "is not started") +
                   ", the graph is not built, the last log lines: " + lastLogLines(40);
        const std::string serverLog = server->logText();
        return "the menu held " + ::testing::PrintToString(menuTitles()) + ", paired " +
               (graph->model().isPaired() ? "yes" : "no") + ", a button pressed " +
               (buttonPressed ? "yes" : "no") + ", the Halo " + haloDescription() + ", visible buttons " +
               ::testing::PrintToString(visibleButtonTitles()) + ", last error " +
               graph->model().lastError().value_or("none") + ", the server's log ends: " +
               serverLog.substr(serverLog.size() > 600 ? serverLog.size() - 600 : 0) + ", the menu's place " +
               menuPlace() + ", the application's last log lines: " + lastLogLines(40);
    }
    std::string menuPlace() const {
        const auto text = [](QRect r) {
            return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
                   "x" + std::to_string(r.height());
        };
        return (menu ? text(menu->geometry()) : std::string("(no menu)")) + " under the mark " +
               (markFrame ? text(*markFrame) : std::string("(not clicked)"));
    }
    std::string haloDescription() const {
        if (!graph->halo())
            return "is not built";
        const QWidget* card = graph->halo()->shownCard();
        return card ? std::string("shows a ") + card->metaObject()->className()
                    : std::string(graph->halo()->current() ? "holds a surface it does not show" : "is empty");
    }
    static std::vector<std::string> visibleButtonTitles() {
        std::vector<std::string> titles;
        for (QWidget* window : QApplication::topLevelWidgets())
            for (auto* button : window->findChildren<QAbstractButton*>())
                if (button->isVisible())
                    titles.push_back(std::string(window->metaObject()->className()) + ": " +
                                     button->text().toStdString());
        return titles;
    }
    std::string lastLogLines(std::size_t count) const {
        const auto messages = log.messages();
        std::string lines;
        for (auto at = messages.size() > count ? messages.end() - static_cast<std::ptrdiff_t>(count)
                                               : messages.begin();
             at != messages.end(); ++at)
            lines += "\n  " + *at;
        return lines;
    }
    // A line of the development server's log (method, path, status) that starts and ends so.
    bool serverLogged(const std::string& start, const std::string& end) const {
        constexpr std::string_view logPrefix = "orvik-dev-server: ";
        std::istringstream lines(server->logText());
        for (std::string line; std::getline(lines, line);) {
            if (!line.starts_with(logPrefix))
                continue;
            const std::string_view request = std::string_view(line).substr(logPrefix.size());
            if (request.starts_with(start) && request.ends_with(end))
                return true;
        }
        return false;
    }
    template <typename Payload>
    bool haloShows() const {
        return graph->halo() && graph->halo()->current() && graph->halo()->current()->get<Payload>();
    }
    // The menu opened right under where the Halo was when its mark was clicked.
    bool menuUnderHaloMark() const {
        return markFrame && menu && menu->geometry().topLeft() == markFrame->bottomLeft() + QPoint(0, 1);
    }
    bool meetingListed() const { return !graph->model().meetings().rows().empty(); }
    std::filesystem::path meetingsCache() const {
        return graph->model().flowMap().recordingsFolderFlow().stateRoot() / "meetings-cache.json";
    }
    // No credentials, no cached meetings and no avatars are left behind.
    bool signedOutEverywhere() const {
        const auto avatars = AvatarImageCache::shared().directory();
        return !graph->model().isPaired() && !std::filesystem::exists(meetingsCache()) && avatars &&
               !std::filesystem::exists(*avatars);
    }
    void awaitMeetingListed() {
        ASSERT_TRUE(eventually([&] { return meetingListed(); }));
    }
    // What a signed-in computer keeps: the polled meetings and an avatar fetched for the menu.
    void awaitSignedInFiles() {
        const auto avatars = AvatarImageCache::shared().directory();
        ASSERT_TRUE(avatars);
        std::filesystem::create_directories(*avatars);
        std::ofstream(*avatars / "avatar.png") << "an avatar";
        ASSERT_TRUE(eventually([&] { return std::filesystem::exists(meetingsCache()); }));
    }
    // A recording of the listed meeting whose upload failed for good after its retries: the menu
    // offers to send it again.
    void seedFailedUpload() {
        const auto& store = graph->model().flowMap().serverStack().recordingStore();
        ASSERT_TRUE(store) << "a paired computer keeps its recordings";
        const std::string meeting = graph->model().meetings().rows().front().meetingExternalId;
        const auto item = store->begin(meeting, "Weekly sync");
        // One silent AAC frame, mono at 48 kHz.
        const std::vector<std::uint8_t> frame{0xff, 0xf1, 0x4c, 0x40, 0x01, 0xbf, 0xfc,
                                              0x21, 0x10, 0x04, 0x60, 0x8c, 0x1c};
        store->appendChannel(RecordingChannel::me, item.id, frame);
        store->finalize(item.id, 1);
        UploadState failed;
        failed.phase = UploadPhase::terminal;
        failed.attempt = 5;
        failed.lastError = "the upload kept failing";
        store->setUploadState(failed, item.id);
        // Its authorization lapsed: a retry asks the server for a new one.
        store->bindAuthorization(item.id, "lapsed-authorization", meeting, std::nullopt);
        graph->model().flowMap().recordedMeetings().refresh();
    }
    int quitRequests = 0;
    bool buttonPressed = false;

  protected:
    void SetUp() override {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!platform || std::string(platform) != "xcb" || !bus || !widgetApplication())
            GTEST_SKIP() << "needs an X display, a session bus and a keyring of the test's own";
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            setenv(variable, (folder.path() / variable).c_str(), 1);
        if (GetParam().tray)
            tray.emplace(QString::fromLocal8Bit(bus));
        notifications.emplace(QString::fromLocal8Bit(bus));
        std::filesystem::create_directories(folder.path() / "server");
        server.emplace(folder.path() / "server", ORVIK_DEV_SERVER, distantMeetingScenario().string());
        ASSERT_TRUE(server->waitUntilReady()) << server->logText();
        JsonUserDefaults defaults(*JsonUserDefaults::standardFile());
        FirstRunState(defaults).markComplete();
        if (GetParam().account == Account::paired)
            DevServerPairing::pair(*server, std::make_shared<URLSessionTransport>(trust()), keyring);

        graph.emplace(ApplicationGraph::World{
            DevServerPairing::environmentOf(*server), trust(),
            [this](const std::string& url, std::function<void()>) { openedURLs.push_back(url); },
            [this] { ++quitRequests; }, ClientTooOldWindowController::latchHook()});
        // The keyring waits for the loop's next turn: the status item's icon goes out before it.
        EXPECT_FALSE(graph->model().isPaired()) << "the graph read the keyring while it was built";
        ASSERT_TRUE(
            eventually([&] { return graph->model().isPaired() == (GetParam().account == Account::paired); }));
    }

    void TearDown() override {
        graph.reset();
        try {
            keyring.deleteAll();
        } catch (const std::exception&) {
            // Nothing was stored.
        }
    }

    DevelopmentTrust trust() const { return DevelopmentTrust(server->authority()); }

    // The development scenario with its meeting ten minutes away. From two minutes before its
    // start the meeting's own card takes the Halo at every poll, replacing a call's consent card
    // before a case can answer it; a loaded machine spends over a minute on pairing alone, and no
    // case here is about a meeting that begins. Within a quarter of an hour of a meeting the
    // meetings are polled every minute, so a hidden meeting still leaves the list soon.
    std::filesystem::path distantMeetingScenario() const {
        std::ifstream in(ORVIK_DEV_SCENARIO);
        std::stringstream text;
        text << in.rdbuf();
        auto scenario = parseBoundedJson(text.str());
        scenario["meeting"]["startsInSeconds"] = 600;
        const auto path = folder.path() / "scenario.json";
        std::ofstream(path) << scenario.dump(2);
        return path;
    }

    // Clicks the tray item, as the desktop's tray does, or without a tray the Halo's mark, and waits
    // for the menu.
    void openStatusMenu() {
        if (tray) {
            ASSERT_TRUE(eventually([&] { return !tray->items().isEmpty(); }))
                << "the status item is in the tray";
            activateStatusNotifierItem(tray->items().front());
        } else {
            ASSERT_NO_FATAL_FAILURE(clickHaloMark());
        }
        ASSERT_TRUE(eventually([&] { return (menu = visibleTopLevel<HaloMenuPopup>()) != nullptr; }));
    }

    // Presses and releases the mouse on the Halo's mark, once it shows.
    void clickHaloMark() {
        HaloIdleMarkView* mark = nullptr;
        ASSERT_TRUE(eventually([&] {
            const auto* halo = graph->halo();
            mark = halo && halo->panel() && halo->panel()->isVisible()
                       ? halo->panel()->findChild<HaloIdleMarkView*>()
                       : nullptr;
            return mark && mark->isVisible();
        })) << "the Halo shows its mark without a tray";
        markFrame = graph->halo()->shownFrame();
        const QPointF centre = QRectF(mark->rect()).center();
        for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, centre, mark->mapToGlobal(centre), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(mark, &event);
        }
    }

    // Presses the chord as the desktop's keyboard does, to whichever window has the focus.
    static void pressKeys(const std::string& keys) {
        QProcess press;
        press.start("xdotool", {"key", QString::fromStdString(keys)});
        ASSERT_TRUE(press.waitForFinished(-1) && press.exitCode() == 0) << "xdotool pressed " << keys;
    }

    void choose(const std::string& key) {
        const auto item = entryOf(menu->items(), key);
        ASSERT_TRUE(item) << key << " is in the menu: " << ::testing::PrintToString(menuTitles());
        menu->activate(*item);
    }

    // Presses the visible button with that title as soon as it shows, also while a modal box runs
    // its own loop.
    void pressWhenShown(const std::string& title) {
        presser.setInterval(10);
        QObject::connect(&presser, &QTimer::timeout, [this, title] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                for (auto* button : window->findChildren<QAbstractButton*>()) {
                    if (button->isVisible() && button->text().toStdString() == title) {
                        presser.stop();
                        buttonPressed = true;
                        button->click();
                        return;
                    }
                }
            }
        });
        presser.start();
    }

    TempDir folder;
    std::optional<FakeStatusNotifierWatcher> tray;
    std::optional<FakeNotificationServer> notifications;
    std::optional<DevServerProcess> server;
    KeychainCredentialStore keyring{"ai.brenvale.ruzovired", true};
    std::vector<std::string> openedURLs;
    std::optional<ApplicationGraph> graph;
    QPointer<HaloMenuPopup> menu;
    // Where the Halo was when its mark was clicked.
    std::optional<QRect> markFrame;
    LogCapture log;
    QTimer presser;

  private:
    // The entry with the key, submenus included; a key ending in a dot matches by its start.
    static std::optional<HaloMenuItem> entryOf(const std::vector<HaloMenuItem>& items,
                                               const std::string& key) {
        for (const auto& entry : items) {
            if (entry.key == key || (key.ends_with('.') && entry.key.starts_with(key)))
                return entry;
            if (auto inside = entryOf(entry.submenu, key))
                return inside;
        }
        return std::nullopt;
    }
};

constexpr const char* devMeetingTitle = "Weekly sync (development run)";

const ControlCase signedOutControls[] = {
    {"Menu", Account::signedOut, std::nullopt, "the menu offers the sign-in, the updates and Quit",
     [](const ApplicationGraphTest& test) {
         return test.menuHolds({"Sign in with browser", "Check for updates\u2026", "Quit"});
     }},
    {"SignIn", Account::signedOut, "action.signIn",
     "the sign-in card shows and the browser opens the sign-in",
     [](const ApplicationGraphTest& test) {
         return test.signInCardShown() && test.browserOpenedTheSignIn();
     }},
    {"Quit", Account::signedOut, "quit", "the application's one quit is asked for",
     [](const ApplicationGraphTest& test) { return test.quitRequests == 1; }},
};

const ControlCase pairedControls[] = {
    {"Menu", Account::paired, std::nullopt, "the menu offers the account's rows",
     [](const ApplicationGraphTest& test) {
         return test.menuHolds({"Open Orvik", "Meetings\u2026", "Record now", "Settings\u2026",
                                "Check for updates\u2026", "Sign out this computer", "Quit"});
     }},
    {"OpenOrvik", Account::paired, "openOrvik", "the browser opens the workspace",
     [](const ApplicationGraphTest& test) { return test.browserOpenedTheWorkspace(); }},
    {"Meetings", Account::paired, "meetings", "the Settings window shows its meetings",
     [](const ApplicationGraphTest& test) { return test.settingsPaneShown(SettingsPane::meetings); }},
    {"Settings", Account::paired, "settings", "the Settings window shows its general pane",
     [](const ApplicationGraphTest& test) { return test.settingsPaneShown(SettingsPane::general); }},
    // The graph starts no updater: the check is skipped and says so.
    {"CheckForUpdates", Account::paired, "checkForUpdates",
     "the update check is skipped for want of an updater",
     [](const ApplicationGraphTest& test) {
         return test.logged("halo menu: no updater runs; the update check was not started");
     }},
    {"RecordNow", Account::paired, "recordNow", "the Halo asks whether to record the call",
     [](const ApplicationGraphTest& test) { return test.haloShows<HaloCallConsent>(); }},
    // Answered on the Halo's card; the recording is of the group's own sound server.
    {"RecordNowAccepted", Account::paired, "recordNow", "a recording starts and the Halo shows its pill",
     [](const ApplicationGraphTest& test) {
         return test.haloShows<HaloRecording>() && test.model().state() == MenuBarState::recording;
     },
     "Record"},
    {"RecordNowDeclined", Account::paired, "recordNow", "the card closes and nothing records",
     [](const ApplicationGraphTest& test) {
         return test.buttonPressed && !test.haloShows<HaloCallConsent>() &&
                test.model().state() != MenuBarState::recording;
     },
     "Don't record"},
    {"RecordNowChord", Account::paired, std::nullopt, "the Halo asks whether to record the call",
     [](const ApplicationGraphTest& test) { return test.haloShows<HaloCallConsent>(); }, std::nullopt,
     [](ApplicationGraphTest&) {}, nullptr, "ctrl+alt+r"},
    {"Quit", Account::paired, "quit", "the application's one quit is asked for",
     [](const ApplicationGraphTest& test) { return test.quitRequests == 1; }},
    {"SettingsCloseChord", Account::paired, std::nullopt, "the Settings window closes",
     [](const ApplicationGraphTest&) { return visibleTopLevel<SettingsWindow>() == nullptr; }, std::nullopt,
     [](ApplicationGraphTest& test) { test.openSettingsWithTheKeyboard(); }, nullptr, "ctrl+w"},
};

// Without a tray, in a process of its own: the toolkit settles on one kind of tray per process.
const ControlCase noTrayControls[] = {
    // The mark stands in for the icon: the menu opens right under it, not at the screen's corner.
    {"MenuUnderTheHalosMark", Account::paired, std::nullopt, "the menu opens under the Halo's mark",
     [](const ApplicationGraphTest& test) { return test.menuUnderHaloMark(); }, std::nullopt,
     [](ApplicationGraphTest&) {}, nullptr, std::nullopt, false},
};

// What the account holds: its meetings, its recordings and the sign-in itself.
const ControlCase accountControls[] = {
    {"HideFromOrvik", Account::paired, "hide.", "the server hides the meeting and the list drops it",
     [](const ApplicationGraphTest& test) {
         return test.serverLogged("POST /api/ruzovired/meetings/", "/hide 200") && !test.meetingListed();
     },
     std::nullopt, [](ApplicationGraphTest& test) { test.awaitMeetingListed(); },
     [](const ApplicationGraphTest& test) { return !test.menuHolds({devMeetingTitle}); }},
    {"RetryUploads", Account::paired, "action.retryUploads",
     "the failed recording is authorized and put forward to the server again",
     [](const ApplicationGraphTest& test) {
         return test.serverLogged("POST /api/ruzovired/recording-authorization", " 200") &&
                test.serverLogged("POST /api/ruzovired/recordings", " 200");
     },
     std::nullopt,
     [](ApplicationGraphTest& test) {
         ASSERT_NO_FATAL_FAILURE(test.awaitMeetingListed());
         test.seedFailedUpload();
     }},
    {"SignOut", Account::paired, "signOut", "confirmed, the computer forgets the account and its files",
     [](const ApplicationGraphTest& test) { return test.signedOutEverywhere(); }, "Sign out",
     [](ApplicationGraphTest& test) { test.awaitSignedInFiles(); },
     [](const ApplicationGraphTest& test) { return test.menuHolds({"Sign in with browser"}); }},
    {"SignOutCancelled", Account::paired, "signOut", "cancelled, the computer stays signed in",
     [](const ApplicationGraphTest& test) {
         return test.buttonPressed && test.model().isPaired() &&
                std::filesystem::exists(test.meetingsCache());
     },
     "Cancel", [](ApplicationGraphTest& test) { test.awaitSignedInFiles(); }},
};

TEST_P(ApplicationGraphTest, EachControlOfTheStatusMenuHasItsEffect) {
    const ControlCase& control = GetParam();
    ASSERT_NO_FATAL_FAILURE(control.prepare(*this));
    if (control.keys)
        ASSERT_NO_FATAL_FAILURE(pressKeys(*control.keys));
    else
        ASSERT_NO_FATAL_FAILURE(openStatusMenu());
    if (control.pressed)
        pressWhenShown(*control.pressed);
    if (control.chosen)
        ASSERT_NO_FATAL_FAILURE(choose(*control.chosen));
    EXPECT_TRUE(
        turnLoopUntil([&] { return control.happened(*this); }, std::nullopt, [&] { return waitingState(); }))
        << control.effect << "; the menu held: " << ::testing::PrintToString(menuTitles());
    if (control.reopened) {
        ASSERT_NO_FATAL_FAILURE(openStatusMenu());
        EXPECT_TRUE(control.reopened(*this))
            << "the menu opened again held: " << ::testing::PrintToString(menuTitles());
    }
}

const auto caseName = [](const auto& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(SignedOut, ApplicationGraphTest, ::testing::ValuesIn(signedOutControls), caseName);
INSTANTIATE_TEST_SUITE_P(Paired, ApplicationGraphTest, ::testing::ValuesIn(pairedControls), caseName);
INSTANTIATE_TEST_SUITE_P(Account, ApplicationGraphTest, ::testing::ValuesIn(accountControls), caseName);
INSTANTIATE_TEST_SUITE_P(NoTray, ApplicationGraphTest, ::testing::ValuesIn(noTrayControls), caseName);

}  // namespace
}  // namespace ruzovired::testing
