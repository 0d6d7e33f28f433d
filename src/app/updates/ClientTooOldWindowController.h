#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QtCore/QPointer>

#include "auth/ClientTooOldLatch.h"
#include "halo/glass/GlassWindowFollower.h"
#include "support/Executor.h"
#include "updates/ClientTooOldPresenter.h"
#include "updates/ClientTooOldUpdateFlow.h"
#include "updates/ClientTooOldWindow.h"

namespace ruzovired {

// Opens and keeps the one "Update Orvik" window of the process. A second refusal brings the open
// window to the front without changing it; a closed window is forgotten (its flow stays) and the
// next `present` builds a new one. Main thread only; `shared` and `presenter` live for the process.
class ClientTooOldWindowController {
  public:
    using MakeProber = std::function<std::shared_ptr<UpdateProbing>()>;

    // By default the prober is the running updater (or one built for the flow from the Info.plist,
    // none when that fails) and pages open in the browser.
    explicit ClientTooOldWindowController(MakeProber makeProber = {},
                                          ClientTooOldUpdateFlow::OpenURL openURL = {});
    ~ClientTooOldWindowController();
    ClientTooOldWindowController(const ClientTooOldWindowController&) = delete;
    ClientTooOldWindowController& operator=(const ClientTooOldWindowController&) = delete;

    static ClientTooOldWindowController& shared();
    // Presents through shared() at most once per process.
    static ClientTooOldPresenter& presenter();
    // A latch's first-refusal hook: from any thread, hands the first refusal to the presenter on
    // the main executor. Without arguments, the process's window on the Qt event loop: the
    // application's composition passes it to the central model.
    static ClientTooOldLatch::OnFirstLatch latchHook(Executor& mainExecutor,
                                                     ClientTooOldPresenter& presenter);
    static ClientTooOldLatch::OnFirstLatch latchHook();

    void present(const ClientTooOld& refusal);
    // The window manager closed the window.
    void windowWillClose();

    ClientTooOldWindow* window() const { return window_.get(); }
    ClientTooOldUpdateFlow* flow() const { return flow_.get(); }

  private:
    std::unique_ptr<ClientTooOldUpdateFlow> makeFlow();

    MakeProber makeProber_;
    ClientTooOldUpdateFlow::OpenURL openURL_;
    std::unique_ptr<ClientTooOldWindow> window_;
    std::optional<GlassWindowFollower> glassFollower_;
    std::unique_ptr<ClientTooOldUpdateFlow> flow_;
};

}  // namespace ruzovired
