// The program's entry: the upload agent when started as one, else the launch and the event loop.
#include <QApplication>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "configuration/DevelopmentTrust.h"
#include "diagnostics/QtLeakSuppressions.h"
#include "launch/ApplicationGraph.h"
#include "launch/ApplicationIdentity.h"
#include "launch/ApplicationShell.h"
#include "launch/LaunchSequence.h"
#include "launch/XdgMimeHandlerQuery.h"
#include "launch/XdgOpenURL.h"
#include "snapshot/Snapshot.h"
#include "updates/ClientTooOldWindowController.h"
#include "updates/Updater.h"
#include "upload/UploadAgent.h"

int main(int argc, char** argv) {
    // Before any Qt object: the agent forks and must carry no thread of the toolkit with it.
    if (argc > 1 && std::string_view(argv[1]) == "--upload-agent") {
        return ruzovired::runUploadAgent();
    }
    const std::vector<std::string> arguments(argv, argv + argc);
    const auto snapshot = [argc, argv](const std::vector<std::string>&) {
        return ruzovired::Snapshot::runIfRequested(argc, argv);
    };
    auto launch = ruzovired::LaunchSequence::production(snapshot).run(arguments);
    if (launch.exitStatus) {
        return *launch.exitStatus;
    }
    ruzovired::LaunchSequence::chooseDisplayPlatform();
    ruzovired::ApplicationIdentity::nameTheApplication();
    QApplication application(argc, argv);
    ruzovired::ApplicationIdentity::giveWindowsTheIcon();
    QApplication::setQuitOnLastWindowClosed(false);
    ruzovired::ApplicationShell shell(std::move(launch.election), std::move(launch.urls));
    shell.start();
    ruzovired::Updater::startAtLaunch([&shell] { shell.requestQuit(); });

    std::unique_ptr<ruzovired::ApplicationGraph> graph;
    // The application is built on the loop's first turn, as the launch finishes.
    QTimer::singleShot(0, &application, [&] {
        graph = std::make_unique<ruzovired::ApplicationGraph>(ruzovired::ApplicationGraph::World{
            launch.environment, ruzovired::DevelopmentTrust::ofThisBuild(),
            ruzovired::XdgOpenURL::reportingOpener(std::make_shared<ruzovired::XdgMimeHandlerQuery>()),
            [&shell] { shell.requestQuit(); },
            // The first refusal of this build opens the "Update Orvik" window.
            ruzovired::ClientTooOldWindowController::latchHook()});
        // Sleep, wake, the quit's first steps and opened URLs reach the model from here on.
        shell.setHooks(graph->shellHooks());
        // The system bus is asked once the status item is on its way to the tray.
        QTimer::singleShot(0, &shell, &ruzovired::ApplicationShell::watchSleep);
    });
    const int status = QApplication::exec();
    shell.setHooks({});
    graph.reset();
    ruzovired::Updater::relaunchIfInstalled();
    return status;
}
