// The program's entry: the upload agent when started as one, else the launch and the event loop.
#include <QApplication>
#include <QTimer>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "QtEventLoopExecutor.h"
#include "QtLeakSuppressions.h"
#include "Snapshot.h"
#include "configuration/DevelopmentTrust.h"
#include "diagnostics/DiagnosticsInstaller.h"
#include "halo/HaloController.h"
#include "launch/ApplicationShell.h"
#include "launch/LaunchSequence.h"
#include "launch/ModelShellBinding.h"
#include "menubar/StatusItemLaunch.h"
#include "model/BaselineModelFlows.h"
#include "model/MenuBarModel.h"
#include "model/ModelDependencies.h"
#include "model/ThreadPerTaskExecutor.h"
#include "settings/SettingsSplitWindowController.h"
#include "settings/window/SettingsHostWiring.h"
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
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ruzovired::ApplicationShell shell(std::move(launch.election), std::move(launch.urls));
    shell.start();
    ruzovired::Updater::startAtLaunch([&shell] { shell.requestQuit(); });

    // Declared before the model: the background closures still running are waited for after it.
    const auto background = std::make_shared<ruzovired::ThreadPerTaskExecutor>();
    const auto flows = std::make_shared<ruzovired::BaselineModelFlows>();
    std::unique_ptr<ruzovired::MenuBarModel> model;
    std::unique_ptr<ruzovired::ModelShellBinding> binding;
    std::unique_ptr<ruzovired::HaloController> halo;
    std::unique_ptr<ruzovired::StatusItemLaunch> statusItem;
    // The model is built on the loop's first turn, as the launch finishes.
    QTimer::singleShot(0, &application, [&] {
        const std::shared_ptr<ruzovired::Executor> mainExecutor(std::shared_ptr<ruzovired::Executor>(),
                                                                &ruzovired::QtEventLoopExecutor::main());
        auto dependencies = ruzovired::ModelDependencies::production(
            mainExecutor, background, flows, launch.environment, ruzovired::DevelopmentTrust::ofThisBuild());
        const auto defaults = dependencies.defaults;
        model = std::make_unique<ruzovired::MenuBarModel>(std::move(dependencies));
        flows->attach(*model);
        binding = std::make_unique<ruzovired::ModelShellBinding>(*model);
        shell.setHooks(binding->hooks());
        statusItem = ruzovired::StatusItemLaunch::start(*model, mainExecutor);
        // Settings opens from here on through the one shared window host.
        ruzovired::SettingsSplitWindowController::setShared(std::make_shared<ruzovired::SettingsWindowHost>(
            ruzovired::SettingsHostWiring::production(*model, defaults)));
        // As launching finishes: the event log's file, notices and their answers, then onboarding on
        // a first run.
        model->attachEventLogFile(ruzovired::DiagnosticsInstaller::diagnosticsLog());
        flows->startNotifications();
        flows->presentFirstRunIfNeeded();
        // The panel keeps its place and preferences in the settings file; without one it stays out.
        if (defaults) {
            halo = std::make_unique<ruzovired::HaloController>(
                *model, ruzovired::HaloController::Environment::production(defaults));
            halo->start();
        }
        flows->startHaloCallDetection();
        // A sleep during an auto-stop's undo window settles it through the shell's will-sleep hook above.
        flows->startCallEndWatching();
    });
    const int status = QApplication::exec();
    shell.setHooks({});
    binding.reset();
    // The panel, the status item and the Settings window hold the model: they go first.
    ruzovired::SettingsSplitWindowController::setShared(nullptr);
    halo.reset();
    statusItem.reset();
    if (model) {
        model->stopCapturePipeline();
    }
    model.reset();
    ruzovired::Updater::relaunchIfInstalled();
    return status;
}
