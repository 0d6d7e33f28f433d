/*
 * Checks what the production wiring makes of a central model: the links it opens, the refresh and
 * feed it passes on, the hot-key answer and the place of the notices file. A test sets the
 * fixture's switches, builds the model, takes the dependencies or the library from the wiring and
 * calls them as the Settings window would. Opened addresses land in a list of the fixture, while
 * launched programs are small shell scripts that leave a marker file. Switches such as the missing
 * configuration are set before the build they are meant for.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

#include <QtCore/QProcess>
#include <QtWidgets/QLabel>

#include "app/model/ModelTestFixture.h"
#include "auth/SignOutCopy.h"
#include "common/EventLoopWait.h"
#include "launch/XdgOpenURL.h"
#include "launch/doubles/ScriptedBrowserHandlerQuery.h"
#include "library/MeetingsList.h"
#include "menubar/doubles/RecordingMenuBar.h"
#include "model/ModelFlowMap.h"
#include "settings/kit/SettingsRow.h"
#include "settings/panes/GeneralPane.h"
#include "settings/window/SettingsHostWiring.h"
#include "settings/window/SettingsSplitWindow.h"
#include "settings/window/SettingsWindow.h"

namespace ruzovired::testing {
namespace {

// The host's dependencies made from a central model over doubles.
class SettingsHostWiringTest : public ModelTestFixture {
  protected:
    // Dereferences the fixture's model, so build() must have run first. Each call wires the
    // current model afresh, which lets a test rebuild the model and then ask again.
    SettingsWindowHost::Dependencies wired() {
        return SettingsHostWiring::production(*model, defaults, hotKeys);
    }

    RecordingHotKeyRegistrar hotKeys;
};

TEST_F(SettingsHostWiringTest, theDeviceRegistryOpensThroughTheModelsOpenerOnlyWithAConfiguration) {
    build();
    wired().openDeviceRegistry();
    ASSERT_EQ(openedURLs.size(), 1u);
    EXPECT_EQ(openedURLs[0], SignOutCopy::registryURL(testEnvironment().apiBaseURL()).string());
    EXPECT_NE(openedURLs[0].find("/settings/devices"), std::string::npos);
}

TEST_F(SettingsHostWiringTest, withoutAConfigurationTheDeviceRegistryOpensNothing) {
    withEnvironment = false;
    build();
    wired().openDeviceRegistry();
    EXPECT_TRUE(openedURLs.empty());
}

TEST_F(SettingsHostWiringTest, aMeetingOfTheListOpensItsEncodedPageInTheWebApplication) {
    build();
    const auto library = SettingsHostWiring::library(*model, defaults);
    // The id holds a space and an ampersand, which would break the address if they were put in
    // raw; the space has to arrive as %20.
    library.openInOrvik("a b&c",
                        [](const std::string&) { ADD_FAILURE() << "an unwatched opener never fails"; });
    ASSERT_EQ(openedURLs.size(), 1u);
    EXPECT_NE(openedURLs[0].find(MeetingsList::orvikPath("a b&c")), std::string::npos);
    EXPECT_NE(openedURLs[0].find("%20"), std::string::npos);
}

TEST_F(SettingsHostWiringTest, aMeetingPageNoBrowserOpenedIsReportedWithItsAddress) {
    std::vector<std::string> watched;
    std::vector<std::function<void()>> failures;
    auto deps = dependencies();
    // Keeps the failure callback instead of running it, so the test decides when the browser turns
    // out to be missing and can look at the state before that moment.
    deps.openWatchedURL = [&](const std::string& url, std::function<void()> failed) {
        watched.push_back(url);
        failures.push_back(std::move(failed));
    };
    build(std::move(deps));
    const auto library = SettingsHostWiring::library(*model, defaults);
    std::vector<std::string> notOpened;
    library.openInOrvik("m-1", [&](const std::string& url) { notOpened.push_back(url); });
    ASSERT_EQ(watched.size(), 1u) << "the page goes through the opener that hears of a missing browser";
    EXPECT_TRUE(openedURLs.empty());
    EXPECT_TRUE(notOpened.empty());

    // Plays the missing browser. Only now may the library's own callback run, and it must receive
    // the same address that the opener was given.
    failures[0]();

    EXPECT_EQ(notOpened, watched);
}

// The opener the application runs, over the desktop's answer on web links; the stand-in for
// xdg-open ends with status 0 as a stock one does when no browser is there to start.
TEST_F(SettingsHostWiringTest, aMeetingPageIsReportedUnopenedAtOnceWhenNothingOnTheDesktopOpensWebLinks) {
    const auto started = dataHome.path() / "opener-started";
    const auto opener = dataHome.path() / "opener";
    {
        // The inner block closes the stream before the script is run: the text is flushed by then,
        // and Linux refuses to execute a file that is still open for writing.
        std::ofstream script(opener);
        script << "#!/bin/sh\ntouch '" << started.string() << "'\n";
    }
    ::chmod(opener.c_str(), 0755);
    for (const auto answer : {BrowserHandlerQuery::Answer::unhandled, BrowserHandlerQuery::Answer::handled}) {
        const bool nothingOpens = answer == BrowserHandlerQuery::Answer::unhandled;
        SCOPED_TRACE(nothingOpens ? "nothing opens web links" : "a browser opens them");
        // The marker is removed in each round, so a file left by an earlier round cannot pass for
        // a start in this one.
        std::filesystem::remove(started);
        auto handlers = std::make_shared<ScriptedBrowserHandlerQuery>(answer);
        auto deps = dependencies();
        deps.openWatchedURL = XdgOpenURL::reportingOpener(handlers, QString::fromStdString(opener.string()));
        build(std::move(deps));
        std::vector<std::string> notOpened;

        SettingsHostWiring::library(*model, defaults).openInOrvik("m-1", [&](const std::string& url) {
            notOpened.push_back(url);
        });

        // Waits for the desktop's answer and for the end of any process under the application
        // object. Checking the marker sooner could miss a script that is still running, and the
        // events drained afterwards let a late report arrive before it is counted.
        ASSERT_TRUE(waitUntil([&] {
            return handlers->answered() == 1 &&
                   QCoreApplication::instance()->findChildren<QProcess*>().isEmpty();
        }));
        drainPostedEvents();
        EXPECT_EQ(handlers->asked(), std::vector<std::string>{"http"}) << "the test's server is plain http";
        EXPECT_EQ(notOpened.size(), nothingOpens ? 1u : 0u);
        if (nothingOpens)
            EXPECT_NE(notOpened[0].find(MeetingsList::orvikPath("m-1")), std::string::npos) << notOpened[0];
        EXPECT_EQ(std::filesystem::exists(started), !nothingOpens) << "the opener starts only for a browser";
    }
}

TEST_F(SettingsHostWiringTest, theGrantRefreshAndTheFeedAreTheModelsOwn) {
    build();
    auto deps = wired();
    // The count is taken after the build and compared as a difference, so refreshes made while
    // building do not disturb the check.
    const auto before = flows->count("refreshPermissionGrants");
    deps.refreshGrants();
    EXPECT_EQ(flows->count("refreshPermissionGrants"), before + 1);
    EXPECT_EQ(deps.meetingsFeed, &model->flowMap().meetingsFeed());
    EXPECT_EQ(deps.defaults, defaults.get());
}

TEST_F(SettingsHostWiringTest, theNotificationSettingsLinkStartsTheModelsLauncher) {
    const auto program = dataHome.path() / "notification-settings";
    const auto marker = dataHome.path() / "started";
    {
        // The script touches the path in its first argument, so the marker appears only if the
        // launcher passes its arguments along with the program.
        std::ofstream script(program);
        script << "#!/bin/sh\ntouch \"$1\"\n";
    }
    ::chmod(program.c_str(), 0755);
    build();
    wired().openNotificationSettings();
    EXPECT_FALSE(std::filesystem::exists(marker)) << "a model built without a launcher opens nothing";

    // The launcher is set on the fixture and the model is built again, because the model built
    // above was made without one.
    notificationSettings = SettingsLauncher{program, {marker.string()}};
    build();
    wired().openNotificationSettings();

    EXPECT_TRUE(waitUntil([&marker] { return std::filesystem::exists(marker); }));
}

TEST_F(SettingsHostWiringTest, theGeneralPaneSaysWhereTheRecordNowChordWorksAsTheRegistrarTellsIt) {
    build();
    for (const bool available : {true, false}) {
        // Set before the host is made, so the pane is built from this answer. With true the detail
        // must not contain the phrase about the open menu; with false it must.
        hotKeys.available = available;
        SettingsWindowHost host(wired());
        auto* pane = qobject_cast<GeneralPane*>(
            host.prepare(SettingsPane::general).split().paneView(SettingsPane::general));
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(pane->recordNowRow().detail(), nullptr);
        EXPECT_EQ(pane->recordNowRow().detail()->text().contains("only while the menu is open"), !available)
            << pane->recordNowRow().detail()->text().toStdString();
    }
}

struct NoticesPlaceCase {
    const char* name;
    const char* placedAt;  // relative to the program's folder; empty: nowhere
    bool found;
};

class SettingsNoticesPlace : public ::testing::TestWithParam<NoticesPlaceCase> {};

TEST_P(SettingsNoticesPlace, theNoticesAreFoundBesideTheProgramOrInItsShareFolder) {
    TempDir root;
    const auto program = root / "bin";
    std::filesystem::create_directories(program);
    // The share folder is made for every case, since an output stream creates a file but not its
    // missing parent folders.
    std::filesystem::create_directories(root / "share" / "orvik-ruzovired");
    const std::string placedAt = GetParam().placedAt;
    if (!placedAt.empty()) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the lookup. A place such as "../share/orvik-ruzovired/..." leads from bin to the sibling
        // share folder.
        std::ofstream(program / placedAt) << "notices\n";
    }
    const auto found = SettingsHostWiring::thirdPartyNotices(program);
    EXPECT_EQ(found.has_value(), GetParam().found);
    if (found) {
        // Compares the files themselves and not the spelling of their paths, because the placed
        // path may contain ".." where the found one need not.
        EXPECT_TRUE(std::filesystem::equivalent(*found, program / placedAt));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, SettingsNoticesPlace,
    ::testing::Values(NoticesPlaceCase{"besideTheProgram", "THIRD-PARTY-NOTICES.txt", true},
                      NoticesPlaceCase{"inTheShareFolder", "../share/orvik-ruzovired/THIRD-PARTY-NOTICES.txt",
                                       true},
                      NoticesPlaceCase{"nowhere", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruzovired::testing
