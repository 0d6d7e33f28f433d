#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LaunchTestSupport.h"
#include "common/LogCapture.h"
#include "common/TempDir.h"
#include "launch/OpenedURLs.h"
#include "launch/XdgOpenURL.h"

namespace ruzovired {
namespace {

struct CallbackSchemeCase {
    const char* name;
    const char* url;
    bool callback;
};

class OpenedURLsCallbackScheme : public ::testing::TestWithParam<CallbackSchemeCase> {};

TEST_P(OpenedURLsCallbackScheme, isTestedOnTheRawTextWithLetterCaseCounting) {
    EXPECT_EQ(OpenedURLs::hasCallbackScheme(GetParam().url), GetParam().callback);
}

INSTANTIATE_TEST_SUITE_P(
    URLs, OpenedURLsCallbackScheme,
    ::testing::Values(CallbackSchemeCase{"callback", "orvik://auth-callback?code=x&state=y", true},
                      CallbackSchemeCase{"upperCaseScheme", "ORVIK://auth-callback", false},
                      CallbackSchemeCase{"mixedCaseScheme", "Orvik://auth-callback", false},
                      CallbackSchemeCase{"longerScheme", "orviks://auth-callback", false},
                      CallbackSchemeCase{"web", "https://a.example/x", false},
                      CallbackSchemeCase{"noScheme", "orvik", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpenedURLs, onlyURLArgumentsAfterTheProgramAreOpenedURLs) {
    const std::vector<std::string> arguments{
        "orvik://program-name",         "--halo-appearance", "dark",
        "orvik://auth-callback?code=x", "/tmp/folder",       "https://a.example/x"};
    EXPECT_EQ(OpenedURLs::fromArguments(arguments),
              (std::vector<std::string>{"orvik://auth-callback?code=x", "https://a.example/x"}));
}

// A recording "xdg-open" first on the PATH: it appends each argument it got, one per line.
class XdgOpenURLBrowser : public ::testing::Test {
  protected:
    XdgOpenURLBrowser() : savedPath(qgetenv("PATH")) {
        testing::launchTestApplication();
        const auto script = bin.path() / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\n' \"$argument\" >> '"
                              << (record.path() / "opened").string() << "'; done\nprintf 'call\\n' >> '"
                              << (record.path() / "opened").string() << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        qputenv("PATH", QByteArray::fromStdString(bin.path().string() + ":") + savedPath);
    }
    ~XdgOpenURLBrowser() override { qputenv("PATH", savedPath); }

    std::string opened() const {
        std::ifstream file(record.path() / "opened");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    QByteArray savedPath;
    testing::TempDir bin;
    testing::TempDir record;
    testing::LogCapture logs;
};

TEST_F(XdgOpenURLBrowser, webURLsInAnyLetterCaseReachTheBrowserAsTheOneArgument) {
    ASSERT_TRUE(XdgOpenURL::open("https://a.example/x"));
    ASSERT_TRUE(testing::turnLoopUntil([&] { return opened() == "https://a.example/x\ncall\n"; }))
        << opened();
    ASSERT_TRUE(XdgOpenURL::open("HTTP://a.example/x;id&y=$(id)"));
    ASSERT_TRUE(testing::turnLoopUntil([&] {
        return opened() == "https://a.example/x\ncall\nHTTP://a.example/x;id&y=$(id)\ncall\n";
    })) << opened();
}

struct RefusedURLCase {
    const char* name;
    const char* url;
    const char* logged;
};

class XdgOpenURLRefusals : public XdgOpenURLBrowser, public ::testing::WithParamInterface<RefusedURLCase> {};

TEST_P(XdgOpenURLRefusals, neverReachTheBrowserAndAreLoggedByScheme) {
    std::vector<QStringList> started;
    const bool opened = XdgOpenURL::open(GetParam().url, [&](const QString&, const QStringList& arguments) {
        started.push_back(arguments);
        return true;
    });
    EXPECT_FALSE(opened);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(logs.messagesIn("openURL"),
              std::vector<std::string>{std::string("openURL: refused a URL of scheme ") + GetParam().logged});
}

INSTANTIATE_TEST_SUITE_P(
    URLs, XdgOpenURLRefusals,
    ::testing::Values(RefusedURLCase{"localFile", "file:///etc/passwd", "file"},
                      RefusedURLCase{"meetingApplication", "zoommtg://x", "zoommtg"},
                      RefusedURLCase{"callback", "orvik://auth-callback?code=x", "orvik"},
                      RefusedURLCase{"webWithoutHost", "https:///x", "https"},
                      RefusedURLCase{"noScheme", "a.example/x", "(none)"},
                      RefusedURLCase{"textBeforeAColon", "token secret:x", "(malformed)"}),
    [](const auto& info) { return std::string(info.param.name); });

// An opener of the test's own stands in for xdg-open, so each way it can end is met.
struct ReportedOpenCase {
    const char* name;
    const char* url;
    // The opener's script after its shebang; nothing: no such program.
    const char* script;
    bool failed;
    const char* logged;
};

class XdgOpenURLReporting : public XdgOpenURLBrowser, public ::testing::WithParamInterface<ReportedOpenCase> {
  protected:
    QString opener() const {
        const auto path = bin.path() / "opener";
        if (GetParam().script) {
            std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '"
                                << (record.path() / "opened").string() << "'\n"
                                << GetParam().script << "\n";
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        }
        return QString::fromStdString(path.string());
    }
};

TEST_P(XdgOpenURLReporting, tellsOnceWhetherABrowserOpenedAfterTheCallReturned) {
    int failures = 0;
    bool returned = false;
    XdgOpenURL::openReporting(
        GetParam().url, [&] { failures += returned ? 1 : 100; }, opener());
    returned = true;
    ASSERT_TRUE(testing::turnLoopUntil([] {
        return testing::launchTestApplication().findChildren<QProcess*>().isEmpty();
    })) << "the opener ended";
    // A report posted after every one the opener could have made: those came first.
    bool settled = false;
    XdgOpenURL::openReporting("settled:x", [&] { settled = true; });
    ASSERT_TRUE(testing::turnLoopUntil([&] { return settled; }));

    EXPECT_EQ(failures, GetParam().failed ? 1 : 0) << "100 or more: told from within the call";
    auto messages = logs.messagesIn("openURL");
    ASSERT_FALSE(messages.empty());
    messages.pop_back();
    const std::string logged = GetParam().logged;
    if (logged.empty()) {
        EXPECT_TRUE(messages.empty()) << ::testing::PrintToString(messages);
    } else {
        ASSERT_EQ(messages.size(), 1u) << ::testing::PrintToString(messages);
        EXPECT_TRUE(messages[0].ends_with(logged)) << messages[0];
    }
    const bool started = GetParam().script && XdgOpenURL::isBrowsable(GetParam().url);
    EXPECT_EQ(opened(), started ? std::string(GetParam().url) + "\n" : std::string());
}

INSTANTIATE_TEST_SUITE_P(Openers, XdgOpenURLReporting,
                         ::testing::Values(ReportedOpenCase{"browserOpened", "https://a.example/x;id&y=$(id)",
                                                            "exit 0", false, ""},
                                           ReportedOpenCase{"noBrowserFound", "https://a.example/x", "exit 3",
                                                            true, "opener ended with status 3"},
                                           ReportedOpenCase{"portalRefused", "https://a.example/x", "exit 4",
                                                            true, "opener ended with status 4"},
                                           ReportedOpenCase{"killedBySignal", "https://a.example/x",
                                                            "kill -9 $$", true, "opener ended by a signal"},
                                           ReportedOpenCase{"noOpenerInstalled", "https://a.example/x",
                                                            nullptr, true, "opener could not be started"},
                                           ReportedOpenCase{"refusedURL", "file:///etc/passwd", "exit 0",
                                                            true, "refused a URL of scheme file"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruzovired
