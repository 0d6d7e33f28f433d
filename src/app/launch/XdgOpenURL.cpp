/*
 * Checks a URL, then hands it to an opener program in one of two ways. `open` starts the program
 * and returns whether that worked, hearing nothing further. `openReporting` first asks the handler
 * query about the scheme and, unless the answer is `unhandled`, runs the opener as a child process
 * whose failed start or bad ending reaches the caller through `failed`. Both go through `refused`
 * first, so a URL that is turned down starts no program and asks no query. Success is not
 * reported.
 */
#include "launch/XdgOpenURL.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <string>

#include "support/SystemLog.h"
#include "support/Text.h"
#include "support/Url.h"

namespace ruzovired::XdgOpenURL {

bool startDetached(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

bool isBrowsable(std::string_view url) {
    const auto parsed = Url::parse(url);
    // Text that does not parse, or parses without a host, is turned down before its scheme is
    // looked at.
    if (!parsed || parsed->host().empty()) {
        return false;
    }
    // Lowercased for the comparison, so "HTTPS" passes as "https" does.
    const std::string scheme = asciiLowercase(parsed->scheme());
    return scheme == "http" || scheme == "https";
}

namespace {

bool isSchemeCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

// The scheme as written before the first ":", never more of the URL than that; text that is no
// scheme at all is named as such rather than quoted.
std::string refusedScheme(std::string_view url) {
    constexpr std::size_t kLongestLoggedScheme = 32;
    const auto colon = url.find(':');
    if (colon == std::string_view::npos) {
        return "(none)";
    }
    const auto scheme = url.substr(0, colon);
    // What precedes the colon can be any text, so its length and characters are checked before it
    // reaches the log: "file" is quoted, while an empty scheme, one of 33 characters or one
    // holding a space becomes "(malformed)".
    const bool wellFormed = !scheme.empty() && scheme.size() <= kLongestLoggedScheme &&
                            std::all_of(scheme.begin(), scheme.end(), isSchemeCharacter);
    return wellFormed ? std::string(scheme) : "(malformed)";
}

bool refused(std::string_view url) {
    if (isBrowsable(url)) {
        return false;
    }
    SystemLog("openURL").warning("openURL: refused a URL of scheme " + refusedScheme(url));
    return true;
}

// Later on the loop, so the caller has finished what it was doing before it hears of the failure.
void failLater(Failed failed) {
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(failed));
}

void logUnopened(const QString& program, int exitCode, QProcess::ExitStatus exitStatus) {
    const std::string how =
        exitStatus == QProcess::CrashExit ? "by a signal" : "with status " + std::to_string(exitCode);
    SystemLog("openURL").warning("openURL: " + program.toStdString() + " ended " + how);
}

// The child's output goes where ours goes, as a detached opener's did. The child is the
// application's until it ends: a quit ends a waiting xdg-open, never the browser it started.
void startReporting(const std::string& url, const Failed& failed, const QString& program) {
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    // The handlers are connected before `start`, which may report a failure while it runs.
    // `failed` is posted once at most: a failed start emits no `finished`, and a crash, which
    // emits both signals, is acted on in `finished` alone.
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, failed](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) {
                             SystemLog("openURL").error("openURL: " + process->program().toStdString() +
                                                        " could not be started");
                             failLater(failed);
                             process->deleteLater();
                         }
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed](int exitCode, QProcess::ExitStatus exitStatus) {
                         if (exitStatus == QProcess::CrashExit || exitCode != 0) {
                             logUnopened(process->program(), exitCode, exitStatus);
                             failLater(failed);
                         }
                         process->deleteLater();
                     });
    process->start(program, {QString::fromStdString(url)});
}

}  // namespace

bool open(std::string_view url, const Start& start) {
    if (refused(url)) {
        return false;
    }
    const SystemLog log("openURL");
    // True means that the program started, not that a page opened.
    if (!start(QStringLiteral("xdg-open"), {QString::fromStdString(std::string(url))})) {
        log.error("openURL: xdg-open could not be started");
        return false;
    }
    return true;
}

void openReporting(std::string_view url, Failed failed, BrowserHandlerQuery& handlers,
                   const QString& program) {
    if (refused(url)) {
        failLater(std::move(failed));
        return;
    }
    // `refused` has already parsed this same text, so the optional holds a value here. The query
    // is given lower case: "HTTP" is asked about as "http".
    const std::string scheme = asciiLowercase(Url::parse(url)->scheme());
    // The closure owns a copy of the URL, because the caller's `string_view` may no longer be
    // valid when the answer arrives.
    handlers.ask(scheme, [url = std::string(url), failed = std::move(failed), program,
                          scheme](BrowserHandlerQuery::Answer answer) {
        if (answer == BrowserHandlerQuery::Answer::unhandled) {
            SystemLog("openURL").warning("openURL: nothing on this desktop opens " + scheme + " links");
            failed();
            return;
        }
        // Both `handled` and `unknown` lead here.
        startReporting(url, failed, program);
    });
}

ReportingOpener reportingOpener(std::shared_ptr<BrowserHandlerQuery> handlers, const QString& program) {
    // The shared pointer keeps the query alive for as long as a copy of this opener exists, which
    // `openReporting` needs since it takes the query by reference.
    return [handlers = std::move(handlers), program](const std::string& url, std::function<void()> failed) {
        openReporting(url, std::move(failed), *handlers, program);
    };
}

}  // namespace ruzovired::XdgOpenURL
