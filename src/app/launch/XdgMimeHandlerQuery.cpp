/*
 * Runs a program as a child process and turns the way it ends into one answer. `ask` connects the
 * outcomes, a failed start, an exit and the time limit, before it starts the child. They share the
 * caller's callback through one pointer: the first outcome empties it and posts the answer to the
 * event loop, and later ones find it empty. The process object is deleted once the child has ended
 * or failed to start.
 */
#include "launch/XdgMimeHandlerQuery.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>
#include <memory>
#include <string>
#include <utility>

#include "support/SystemLog.h"

namespace ruzovired {

namespace {

// Every answer waits for the loop: a program that is not there fails within `start`.
void answerLater(const std::shared_ptr<BrowserHandlerQuery::Answered>& answered,
                 BrowserHandlerQuery::Answer answer) {
    if (!*answered)
        return;
    // The shared callback is emptied now, not when the timer fires, so an exit that arrives in
    // between cannot answer a second time.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [call = std::exchange(*answered, {}), answer] { call(answer); });
}

BrowserHandlerQuery::Answer answerOf(QProcess& process, int exitCode, QProcess::ExitStatus exitStatus) {
    if (exitStatus == QProcess::CrashExit || exitCode != 0) {
        SystemLog("openURL").warning("openURL: " + process.program().toStdString() + " ended " +
                                     (exitStatus == QProcess::CrashExit
                                          ? std::string("by a signal")
                                          : "with status " + std::to_string(exitCode)));
        return BrowserHandlerQuery::Answer::unknown;
    }
    // Trimmed first, so a lone newline with status 0 still counts as no handler.
    return process.readAllStandardOutput().trimmed().isEmpty() ? BrowserHandlerQuery::Answer::unhandled
                                                               : BrowserHandlerQuery::Answer::handled;
}

}  // namespace

XdgMimeHandlerQuery::XdgMimeHandlerQuery(QString program, std::chrono::milliseconds limit)
    : program_(std::move(program)), limit_(limit) {}

void XdgMimeHandlerQuery::ask(const std::string& scheme, Answered answered) {
    auto once = std::make_shared<Answered>(std::move(answered));
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, once](QProcess::ProcessError error) {
                         // A failed start emits no `finished`, so the answer and the deletion
                         // happen here; a crash emits both signals and is left to `finished`.
                         if (error != QProcess::FailedToStart)
                             return;
                         SystemLog("openURL").warning("openURL: " + process->program().toStdString() +
                                                      " could not be started");
                         answerLater(once, Answer::unknown);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, once](int exitCode, QProcess::ExitStatus exitStatus) {
                         // A child killed at the limit still ends here: it has been answered
                         // already, so it is just deleted.
                         if (*once)
                             answerLater(once, answerOf(*process, exitCode, exitStatus));
                         process->deleteLater();
                     });
    // With the process as context, the timer is dropped if the process is deleted first.
    QTimer::singleShot(limit_, process, [process, once, limit = limit_] {
        if (!*once || process->state() == QProcess::NotRunning)
            return;
        SystemLog("openURL").warning("openURL: " + process->program().toStdString() +
                                     " did not answer within " + std::to_string(limit.count()) + " ms");
        // Answered before the kill, so the exit that the kill causes finds the callback empty.
        answerLater(once, Answer::unknown);
        process->kill();
    });
    process->start(program_, {QStringLiteral("query"), QStringLiteral("default"),
                              QStringLiteral("x-scheme-handler/") + QString::fromStdString(scheme)});
}

}  // namespace ruzovired
