// The application as main builds it, on a display, a session bus and a keyring of the test's own,
// against the development server: what each control the user sees does.
#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The one source of this program that draws text on X11: it carries the leak suppressions.
#include "QtLeakSuppressions.h"
#include "app/launch/LaunchTestSupport.h"
#include "auth/KeychainCredentialStore.h"
#include "auth/URLSessionTransport.h"
#include "common/DevServerPairing.h"
#include "common/DevServerProcess.h"
#include "common/KeyringSession.h"
#include "common/TempDir.h"
#include "consent/FirstRunState.h"
#include "halo/HaloController.h"
#include "halo/signin/HaloSignInView.h"
#include "launch/ApplicationGraph.h"
#include "menubar/HaloMenuPopup.h"
#include "model/MenuBarModel.h"
#include "servers/dbus/FakeNotificationServer.h"
#include "servers/dbus/FakeStatusNotifierWatcher.h"
#include "servers/dbus/StatusNotifierItemCalls.h"
#include "settings/JsonUserDefaults.h"
#include "settings/window/SettingsWindow.h"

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

// Generous: a sanitizer build on a busy machine starts the server and the tray slowly, and the
// menu of a paired computer waits for the start-up replays.
bool eventually(const std::function<bool()>& condition) {
    return turnLoopUntil(condition, 300s);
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

// One control of the application: with this account, the status menu is opened from the tray, the
// entry with this key is chosen (none: the menu is only opened), and the effect must follow.
struct ControlCase {
    const char* name;
    Account account;
    std::optional<std::string> chosen;
    const char* effect;
    std::function<bool(const ApplicationGraphTest&)> happened;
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
    bool settingsWindowShown() const { return visibleTopLevel<SettingsWindow>() != nullptr; }
    int quitRequests = 0;

  protected:
    void SetUp() override {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!platform || std::string(platform) != "xcb" || !bus || !widgetApplication())
            GTEST_SKIP() << "needs an X display, a session bus and a keyring of the test's own";
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            setenv(variable, (folder.path() / variable).c_str(), 1);
        tray.emplace(QString::fromLocal8Bit(bus));
        notifications.emplace(QString::fromLocal8Bit(bus));
        std::filesystem::create_directories(folder.path() / "server");
        server.emplace(folder.path() / "server", ORVIK_DEV_SERVER, ORVIK_DEV_SCENARIO);
        ASSERT_TRUE(server->waitUntilReady()) << server->logText();
        JsonUserDefaults defaults(*JsonUserDefaults::standardFile());
        FirstRunState(defaults).markComplete();
        if (GetParam().account == Account::paired)
            DevServerPairing::pair(*server, std::make_shared<URLSessionTransport>(trust()), keyring);

        graph.emplace(ApplicationGraph::World{
            DevServerPairing::environmentOf(*server), trust(),
            [this](const std::string& url, std::function<void()>) { openedURLs.push_back(url); },
            [this] { ++quitRequests; }});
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

    // Clicks the tray item, as the desktop's tray does, and waits for the menu.
    void openStatusMenu() {
        ASSERT_TRUE(eventually([&] { return !tray->items().isEmpty(); })) << "the status item is in the tray";
        activateStatusNotifierItem(tray->items().front());
        ASSERT_TRUE(eventually([&] { return (menu = visibleTopLevel<HaloMenuPopup>()) != nullptr; }));
    }

    void choose(const std::string& key) {
        const auto items = menu->items();
        const auto item =
            std::find_if(items.begin(), items.end(), [&](const auto& entry) { return entry.key == key; });
        ASSERT_NE(item, items.end()) << key << " is in the menu";
        menu->activate(*item);
    }

    TempDir folder;
    std::optional<FakeStatusNotifierWatcher> tray;
    std::optional<FakeNotificationServer> notifications;
    std::optional<DevServerProcess> server;
    KeychainCredentialStore keyring{"ai.brenvale.ruzovired", true};
    std::vector<std::string> openedURLs;
    std::optional<ApplicationGraph> graph;
    QPointer<HaloMenuPopup> menu;
};

const ControlCase controlCases[] = {
    {"SignedOutMenu", Account::signedOut, std::nullopt, "the menu offers the sign-in, the updates and Quit",
     [](const ApplicationGraphTest& test) {
         return test.menuHolds({"Sign in with browser", "Check for updates\u2026", "Quit"});
     }},
    {"SignIn", Account::signedOut, "action.signIn",
     "the sign-in card shows and the browser opens the sign-in",
     [](const ApplicationGraphTest& test) {
         return test.signInCardShown() && test.browserOpenedTheSignIn();
     }},
    {"QuitSignedOut", Account::signedOut, "quit", "the application's one quit is asked for",
     [](const ApplicationGraphTest& test) { return test.quitRequests == 1; }},
    {"PairedMenu", Account::paired, std::nullopt, "the menu offers the account's rows",
     [](const ApplicationGraphTest& test) {
         return test.menuHolds({"Open Orvik", "Meetings\u2026", "Record now", "Settings\u2026",
                                "Check for updates\u2026", "Quit"});
     }},
    {"Settings", Account::paired, "settings", "the Settings window shows",
     [](const ApplicationGraphTest& test) { return test.settingsWindowShown(); }},
    {"QuitPaired", Account::paired, "quit", "the application's one quit is asked for",
     [](const ApplicationGraphTest& test) { return test.quitRequests == 1; }},
};

TEST_P(ApplicationGraphTest, EachControlOfTheStatusMenuHasItsEffect) {
    const ControlCase& control = GetParam();
    openStatusMenu();
    if (control.chosen)
        choose(*control.chosen);
    EXPECT_TRUE(eventually([&] { return control.happened(*this); }))
        << control.effect << "; the menu held: " << ::testing::PrintToString(menuTitles());
}

INSTANTIATE_TEST_SUITE_P(Controls, ApplicationGraphTest, ::testing::ValuesIn(controlCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruzovired::testing
