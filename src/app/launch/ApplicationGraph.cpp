#include "launch/ApplicationGraph.h"

#include <QPointer>
#include <QTimer>

#include "diagnostics/DiagnosticsInstaller.h"
#include "halo/HaloController.h"
#include "launch/ModelShellBinding.h"
#include "menubar/StatusItemLaunch.h"
#include "menubar/SystemTrayStatusItemHost.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "model/ModelDependencies.h"
#include "model/ModelFlowMap.h"
#include "model/ThreadPerTaskExecutor.h"
#include "model/services/ServerStack.h"
#include "settings/SettingsSplitWindowController.h"
#include "settings/window/SettingsHostWiring.h"
#include "support/QtEventLoopExecutor.h"

namespace ruzovired {

ApplicationGraph::ApplicationGraph(World world) : background_(std::make_shared<ThreadPerTaskExecutor>()) {
    const std::shared_ptr<Executor> mainExecutor(std::shared_ptr<Executor>(), &QtEventLoopExecutor::main());
    auto dependencies = ModelDependencies::production(mainExecutor, background_, std::move(world.environment),
                                                      world.trust, std::move(world.presentClientTooOld));
    // Only the sign-in and the web application's pages have a way on when no browser opens: their
    // links, offered to copy.
    dependencies.openURL = [open = world.openURL](const std::string& url) { open(url, [] {}); };
    dependencies.openWatchedURL = std::move(world.openURL);
    // The menu's Quit is the shell's quit: a running recording is stopped and sealed first.
    dependencies.terminate = std::move(world.requestQuit);
    const auto defaults = dependencies.defaults;
    model_ = std::make_unique<MenuBarModel>(std::move(dependencies));
    binding_ = std::make_unique<ModelShellBinding>(*model_);
    statusItem_ = StatusItemLaunch::start(*model_, mainExecutor);
    // Settings opens from here on through the one shared window host.
    SettingsSplitWindowController::setShared(std::make_shared<SettingsWindowHost>(
        SettingsHostWiring::production(*model_, defaults, statusItem_->hotKeys())));
    // The panel keeps its place and preferences in the settings file; without one it stays out.
    if (defaults) {
        halo_ = std::make_unique<HaloController>(model_->halo(),
                                                 HaloController::Environment::production(defaults));
        halo_->start();
        // Without a tray the Halo is the way to the menu, which opens under it as under an icon.
        QObject::connect(&statusItem_->host(), &SystemTrayStatusItemHost::trayMissing, halo_.get(),
                         [halo = halo_.get(), statusItem = statusItem_.get()] {
                             halo->setIdleMarkShown(true);
                             statusItem->standInForIcon([shown = QPointer<HaloController>(halo)] {
                                 return shown ? shown->shownFrame() : std::nullopt;
                             });
                         });
    }
    // The icon reaches the tray as the loop turns; what waits on the keyring, the store and the
    // buses comes after it. The loop runs this before any click on the icon, so the first menu
    // already reads a started model.
    QTimer::singleShot(0, model_.get(), [this] { startServices(); });
}

// As launching finishes: the keyring's pairing and the services of a paired computer, the event
// log's file, notices and their answers, onboarding on a first run, the call detection, then the
// session's locks and sleep for the status item.
void ApplicationGraph::startServices() {
    model_->start();
    model_->attachEventLogFile(DiagnosticsInstaller::diagnosticsLog());
    auto& flows = model_->flows();
    flows.startNotifications();
    flows.presentFirstRunIfNeeded();
    flows.startHaloCallDetection();
    // A sleep during an auto-stop's undo window settles it through the shell's will-sleep hook.
    flows.startCallEndWatching();
    statusItem_->watchSession();
}

ApplicationGraph::~ApplicationGraph() {
    binding_.reset();
    // The panel, the status item and the Settings window hold the model: they go first.
    SettingsSplitWindowController::setShared(nullptr);
    halo_.reset();
    statusItem_.reset();
    model_->flowMap().serverStack().stopCapturePipeline();
    model_.reset();
}

ShellHooks ApplicationGraph::shellHooks() {
    return binding_->hooks();
}

}  // namespace ruzovired
