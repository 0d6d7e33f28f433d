/*
 * Checks how URLs enter and leave the application: which launch arguments count as opened URLs,
 * which URLs may go to the browser, and how a failed opening is reported. Small shell scripts in a
 * temporary folder play `xdg-open`, the opener and the query program. They write their arguments
 * to a file, which the tests compare with the URL. Starting a program and hearing its end happen
 * through the event loop, so the tests turn it until the file, the callback or the end of the
 * child processes shows the result.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LaunchTestSupport.h"
#include "common/LogCapture.h"
#include "common/TempDir.h"
#include "launch/OpenedURLs.h"
#include "launch/XdgMimeHandlerQuery.h"
#include "launch/XdgOpenURL.h"
#include "launch/doubles/ScriptedBrowserHandlerQuery.h"

namespace ruzovired {
namespace {

// A URL as text and whether it counts as a sign-in callback.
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
    // The program's name is skipped even though it looks like a callback. Of the rest, `dark`, the
    // option and the path have no scheme and drop out, and the two URLs keep their order.
    const std::vector<std::string> arguments{
        "orvik://program-name",         "--halo-appearance", "dark",
        "orvik://auth-callback?code=x", "/tmp/folder",       "https://a.example/x"};
    EXPECT_EQ(OpenedURLs::fromArguments(arguments),
              (std::vector<std::string>{"orvik://auth-callback?code=x", "https://a.example/x"}));
}

// A recording "xdg-open" first on the PATH: it appends each argument it got, one per line.
class XdgOpenURLBrowser : public ::testing::Test {
  protected:
    // The old PATH is saved in the initialiser, before the body changes it, and the destructor
    // puts it back for the tests that follow.
    XdgOpenURLBrowser() : savedPath(qgetenv("PATH")) {
        testing::launchTestApplication();
        const auto script = bin.path() / "xdg-open";
        // The script appends, and ends each run with a line `call`. One run with one argument
        // therefore leaves the URL and then `call`; a URL split in two would leave two lines
        // before it.
        std::ofstream(script) << "#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\n' \"$argument\" >> '"
                              << (record.path() / "opened").string() << "'; done\nprintf 'call\\n' >> '"
                              << (record.path() / "opened").string() << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        // The test's folder goes in front, so its `xdg-open` is found before an installed one,
        // while other programs are still found behind it.
        qputenv("PATH", QByteArray::fromStdString(bin.path().string() + ":") + savedPath);
    }
    ~XdgOpenURLBrowser() override { qputenv("PATH", savedPath); }

    // A program in the test's folder that writes down its arguments, one a line, then runs the
    // script; without a script there is no such program.
    QString recordingProgram(const std::string& name, const char* script) const {
        const auto path = bin.path() / name;
        // The path is returned either way. Without a script nothing exists there, so starting it
        // fails as it would for a program that is not installed.
        if (script) {
            // The arguments are written before the script's own lines run, so they are on record
            // even if the script then kills itself. The file is truncated, so it shows the last
            // run only.
            std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '"
                                << (record.path() / "opened").string() << "'\n"
                                << script << "\n";
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        }
        return QString::fromStdString(path.string());
    }

    // The log holds one line of the opener, ending so; an empty `logged`: none.
    void expectLoggedAlone(std::vector<std::string> messages, const std::string& logged) const {
        if (logged.empty()) {
            EXPECT_TRUE(messages.empty()) << ::testing::PrintToString(messages);
            return;
        }
        // Ends the helper here if the count is wrong, so the next line does not index an empty
        // list.
        ASSERT_EQ(messages.size(), 1u) << ::testing::PrintToString(messages);
        EXPECT_TRUE(messages[0].ends_with(logged)) << messages[0];
    }

    // A file that does not exist reads as empty text, so an empty result means that no program has
    // written anything.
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
    // `open` returns once the opener is started, so the script's output has to be waited for.
    ASSERT_TRUE(testing::turnLoopUntil([&] { return opened() == "https://a.example/x\ncall\n"; }))
        << opened();
    // The semicolon, the ampersand and `$(id)` arrive as written, which shows that no shell reads
    // the URL on its way. The scheme's capitals are kept too.
    ASSERT_TRUE(XdgOpenURL::open("HTTP://a.example/x;id&y=$(id)"));
    ASSERT_TRUE(testing::turnLoopUntil([&] {
        return opened() == "https://a.example/x\ncall\nHTTP://a.example/x;id&y=$(id)\ncall\n";
    })) << opened();
}

struct RefusedURLCase {
    const char* name;
    const char* url;
    // The text the log line ends with, after its fixed beginning.
    const char* logged;
};

class XdgOpenURLRefusals : public XdgOpenURLBrowser, public ::testing::WithParamInterface<RefusedURLCase> {};

TEST_P(XdgOpenURLRefusals, neverReachTheBrowserAndAreLoggedByScheme) {
    std::vector<QStringList> started;
    // This starter would report success, so a false result can come only from the refusal, and an
    // empty `started` shows it was not even called.
    const bool opened = XdgOpenURL::open(GetParam().url, [&](const QString&, const QStringList& arguments) {
        started.push_back(arguments);
        return true;
    });
    EXPECT_FALSE(opened);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(logs.messagesIn("openURL"),
              std::vector<std::string>{std::string("openURL: refused a URL of scheme ") + GetParam().logged});
}

// The log names the scheme but not the rest, so the callback's code stays out of it. In the last
// case the text before the colon contains a space and is no scheme; it is replaced by
// `(malformed)`, as it could be something private.
INSTANTIATE_TEST_SUITE_P(
    URLs, XdgOpenURLRefusals,
    ::testing::Values(RefusedURLCase{"localFile", "file:///etc/passwd", "file"},
                      RefusedURLCase{"meetingApplication", "zoommtg://x", "zoommtg"},
                      RefusedURLCase{"callback", "orvik://auth-callback?code=x", "orvik"},
                      RefusedURLCase{"webWithoutHost", "https:///x", "https"},
                      RefusedURLCase{"noScheme", "a.example/x", "(none)"},
                      RefusedURLCase{"textBeforeAColon", "token secret:x", "(malformed)"}),
    [](const auto& info) { return std::string(info.param.name); });

// An opener of the test's own stands in for xdg-open, so each way it can end is met, and the
// desktop answers whether anything opens the link's scheme.
struct ReportedOpenCase {
    const char* name;
    const char* url;
    // The opener's script after its shebang; nothing: no such program.
    const char* script;
    // Whether the failure callback is expected, which is once or not at all.
    bool failed;
    const char* logged;
    // What the desktop answers when asked; the cases that leave it out have a handler for the
    // scheme.
    BrowserHandlerQuery::Answer handlers = BrowserHandlerQuery::Answer::handled;
};

class XdgOpenURLReporting : public XdgOpenURLBrowser, public ::testing::WithParamInterface<ReportedOpenCase> {
  protected:
    QString opener() const { return recordingProgram("opener", GetParam().script); }
};

TEST_P(XdgOpenURLReporting, tellsOnceWhetherABrowserOpenedAfterTheCallReturned) {
    int failures = 0;
    bool returned = false;
    ScriptedBrowserHandlerQuery handlers(GetParam().handlers);
    // The callback adds 1 when it comes after the call has returned and 100 when it comes from
    // within it. One sum thus shows both the number of reports and their timing.
    XdgOpenURL::openReporting(
        GetParam().url, [&] { failures += returned ? 1 : 100; }, handlers, opener());
    returned = true;
    // A URL that is refused is not taken to the desktop, so for it the wait below must not expect
    // an answer.
    const bool asks = XdgOpenURL::isBrowsable(GetParam().url);
    // Each opener is a child `QProcess` of the application object, so an empty list of children
    // means that it has ended and been cleared away.
    ASSERT_TRUE(testing::turnLoopUntil([&] {
        return (handlers.answered() > 0 || !asks) &&
               testing::launchTestApplication().findChildren<QProcess*>().isEmpty();
    })) << "the desktop answered and the opener ended";
    // A report posted after every one the opener could have made: those came first.
    bool settled = false;
    // This URL is refused, so its report is posted without a program being started. Once it
    // arrives, an unwanted second report from the opener would have arrived as well.
    XdgOpenURL::openReporting(
        "settled:x", [&] { settled = true; }, handlers);
    ASSERT_TRUE(testing::turnLoopUntil([&] { return settled; }));

    EXPECT_EQ(failures, GetParam().failed ? 1 : 0) << "100 or more: told from within the call";
    auto messages = logs.messagesIn("openURL");
    ASSERT_FALSE(messages.empty());
    // Takes off the line logged for the `settled:x` refusal, which leaves the lines of the URL
    // under test.
    messages.pop_back();
    expectLoggedAlone(messages, GetParam().logged);
    // The opener runs only if it exists, the URL may be opened and the desktop did not say that
    // nothing handles it. An unknown answer does not stop it.
    const bool started = GetParam().script && XdgOpenURL::isBrowsable(GetParam().url) &&
                         GetParam().handlers != BrowserHandlerQuery::Answer::unhandled;
    EXPECT_EQ(opened(), started ? std::string(GetParam().url) + "\n" : std::string());
    // The desktop is asked once and with the scheme in lower case, also for the case that starts
    // with `HTTPS`.
    EXPECT_EQ(handlers.asked(), asks ? std::vector<std::string>{"https"} : std::vector<std::string>{});
}

// An unknown answer leaves the decision to the opener: with status 0 nothing is reported, with
// status 3 one failure is. When the desktop says that nothing handles the scheme, the failure is
// reported without a start, although this opener would have ended with 0.
INSTANTIATE_TEST_SUITE_P(
    Openers, XdgOpenURLReporting,
    ::testing::Values(
        ReportedOpenCase{"browserOpened", "https://a.example/x;id&y=$(id)", "exit 0", false, ""},
        ReportedOpenCase{"noBrowserFound", "https://a.example/x", "exit 3", true,
                         "opener ended with status 3"},
        ReportedOpenCase{"portalRefused", "https://a.example/x", "exit 4", true,
                         "opener ended with status 4"},
        ReportedOpenCase{"killedBySignal", "https://a.example/x", "kill -9 $$", true,
                         "opener ended by a signal"},
        ReportedOpenCase{"noOpenerInstalled", "https://a.example/x", nullptr, true,
                         "opener could not be started"},
        ReportedOpenCase{"refusedURL", "file:///etc/passwd", "exit 0", true, "refused a URL of scheme file"},
        ReportedOpenCase{"nothingOpensTheScheme", "HTTPS://a.example/x", "exit 0", true,
                         "nothing on this desktop opens https links", BrowserHandlerQuery::Answer::unhandled},
        ReportedOpenCase{"desktopCannotBeAsked", "https://a.example/x", "exit 0", false, "",
                         BrowserHandlerQuery::Answer::unknown},
        ReportedOpenCase{"desktopCannotBeAskedAndNoBrowser", "https://a.example/x", "exit 3", true,
                         "opener ended with status 3", BrowserHandlerQuery::Answer::unknown}),
    [](const auto& info) { return std::string(info.param.name); });

// A query program of the test's own stands in for xdg-mime: it writes down its arguments, then
// answers as the case says.
struct HandlerQueryCase {
    const char* name;
    // The script after its shebang; nothing: no such program.
    const char* script;
    BrowserHandlerQuery::Answer answer;
    const char* logged;
    // The time the query gets before it counts as unanswered; the case `stuck` is the one that
    // sets it.
    std::chrono::milliseconds limit = XdgMimeHandlerQuery::defaultLimit;
};

class XdgMimeHandlerQueryAnswers : public XdgOpenURLBrowser,
                                   public ::testing::WithParamInterface<HandlerQueryCase> {};

TEST_P(XdgMimeHandlerQueryAnswers, askForTheSchemesDefaultAndAnswerOnceAfterTheCallReturned) {
    XdgMimeHandlerQuery query(recordingProgram("query", GetParam().script), GetParam().limit);
    std::vector<BrowserHandlerQuery::Answer> answers;
    bool returned = false;
    query.ask("https", [&](BrowserHandlerQuery::Answer answer) {
        // The caller may still be setting up its own state during `ask`, so even a program that
        // cannot be started has to be answered later, from the event loop.
        EXPECT_TRUE(returned) << "answered from within the call";
        answers.push_back(answer);
    });
    returned = true;
    // Waits for the process as well as the answer, because a query that ran out of time is
    // answered for first and may end afterwards.
    ASSERT_TRUE(testing::turnLoopUntil([&] {
        return !answers.empty() && testing::launchTestApplication().findChildren<QProcess*>().isEmpty();
    })) << "an answer came and the query ended";

    // Exactly one answer: the end of a process that was given up on must not bring a second.
    EXPECT_EQ(answers, std::vector<BrowserHandlerQuery::Answer>{GetParam().answer});
    expectLoggedAlone(logs.messagesIn("openURL"), GetParam().logged);
    // A query given no time may be ended before it wrote anything down.
    if (GetParam().script && GetParam().limit.count() > 0)
        EXPECT_EQ(opened(), "query\ndefault\nx-scheme-handler/https\n");
}

// Empty or blank output with status 0 means that no default is set. A failing status outweighs the
// output: `queryFailed` prints a name and ends with 4, and the answer is unknown. In `stuck`,
// `exec` puts `sleep` in the shell's place, so ending the process leaves no sleeper behind.
INSTANTIATE_TEST_SUITE_P(
    Desktops, XdgMimeHandlerQueryAnswers,
    ::testing::Values(HandlerQueryCase{"aDefaultIsSet", "printf 'firefox.desktop\\n'",
                                       BrowserHandlerQuery::Answer::handled, ""},
                      HandlerQueryCase{"noDefault", "exit 0", BrowserHandlerQuery::Answer::unhandled, ""},
                      HandlerQueryCase{"blankAnswer", "printf ' \\n'", BrowserHandlerQuery::Answer::unhandled,
                                       ""},
                      HandlerQueryCase{"queryFailed", "printf 'x.desktop\\n'; exit 4",
                                       BrowserHandlerQuery::Answer::unknown, "query ended with status 4"},
                      HandlerQueryCase{"killedBySignal", "kill -9 $$", BrowserHandlerQuery::Answer::unknown,
                                       "query ended by a signal"},
                      HandlerQueryCase{"notInstalled", nullptr, BrowserHandlerQuery::Answer::unknown,
                                       "query could not be started"},
                      HandlerQueryCase{"stuck", "exec sleep 600", BrowserHandlerQuery::Answer::unknown,
                                       "query did not answer within 0 ms", std::chrono::milliseconds(0)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruzovired
