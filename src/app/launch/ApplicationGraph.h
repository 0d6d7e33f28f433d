#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "auth/ClientTooOldLatch.h"
#include "configuration/AppEnvironment.h"
#include "configuration/DevelopmentTrust.h"
#include "launch/ApplicationShell.h"

namespace ruzovired {

class HaloController;
class MenuBarModel;
class ModelShellBinding;
class StatusItemLaunch;
class ThreadPerTaskExecutor;

// What the running application is made of once the launch goes on: the central model and its flows,
// the shell's binding, the status item with its menu and chord, the Settings window's shared host
// and the Halo panel, built in that order; on the loop's next turn, once the status item's icon is
// on its way to the tray, the model reads the keyring and starts its services, then the notices.
// Only the outside world comes from the caller: the configuration (its servers), the development
// authority, the browser, the one quit and what shows the server's refusal of this build; the keyring, the
// sound server, the session bus and the display are those of the process. Built and destroyed on the main
// thread inside the event loop; destruction releases what holds the model first, stops capture, and waits for
// the background work still running.
class ApplicationGraph {
  public:
    struct World {
        // Nothing: no configuration, so no sign-in and no server.
        std::optional<AppEnvironment> environment;
        DevelopmentTrust trust;
        // Opens a web page (the sign-in) in the user's browser; `failed` runs on the main thread,
        // never from within the call, when no browser opened.
        std::function<void(const std::string& url, std::function<void()> failed)> openURL;
        // The application's one quit, as the menu's Quit asks for it.
        std::function<void()> requestQuit;
        // Shows the first refusal of this build by the server ("Update Orvik"); runs once, on the
        // thread of the refused call.
        ClientTooOldLatch::OnFirstLatch presentClientTooOld;
    };

    explicit ApplicationGraph(World world);
    ~ApplicationGraph();
    ApplicationGraph(const ApplicationGraph&) = delete;
    ApplicationGraph& operator=(const ApplicationGraph&) = delete;

    // What the shell runs at sleep, wake, quit and for opened URLs while the graph lives.
    ShellHooks shellHooks();

    MenuBarModel& model() const { return *model_; }
    // Nothing without a settings file.
    const HaloController* halo() const { return halo_.get(); }

  private:
    void startServices();

    // Declared before the model: the background closures still running are waited for after it.
    std::shared_ptr<ThreadPerTaskExecutor> background_;
    std::unique_ptr<MenuBarModel> model_;
    std::unique_ptr<ModelShellBinding> binding_;
    std::unique_ptr<HaloController> halo_;
    std::unique_ptr<StatusItemLaunch> statusItem_;
};

}  // namespace ruzovired
