/*
 * Connects the refusal of an outdated client to its window. The latch hook posts the refusal to
 * the main executor, the presenter forwards it to the shared controller, and `present` builds a
 * flow, then a window on top of it. The flow reaches back through a callback that lowers the
 * window when an update takes over.
 */
#include "updates/ClientTooOldWindowController.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>

#include "launch/XdgOpenURL.h"
#include "support/QtEventLoopExecutor.h"
#include "updates/Updater.h"

namespace ruzovired {

namespace {

// Prefers the running updater, so that the probe shares its state. The fallback is created but not
// started, so it arms no scheduled check; it may be null.
std::shared_ptr<UpdateProbing> clientTooOldDefaultProber() {
    if (auto running = Updater::shared()) {
        return running;
    }
    return Updater::makeForBundle();
}

void bringToFront(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace

ClientTooOldWindowController::ClientTooOldWindowController(MakeProber makeProber,
                                                           ClientTooOldUpdateFlow::OpenURL openURL)
    : makeProber_(makeProber ? std::move(makeProber) : MakeProber(clientTooOldDefaultProber)),
      openURL_(openURL ? std::move(openURL) : ClientTooOldUpdateFlow::OpenURL([](const std::string& url) {
          XdgOpenURL::open(url);
      })) {}

ClientTooOldWindowController::~ClientTooOldWindowController() = default;

ClientTooOldWindowController& ClientTooOldWindowController::shared() {
    // Kept for the process; its window goes with the event loop, before the application object.
    static auto* controller = [] {
        auto* made = new ClientTooOldWindowController();
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [made] {
            made->glassFollower_.reset();
            made->window_.reset();
        });
        return made;
    }();
    return *controller;
}

ClientTooOldPresenter& ClientTooOldWindowController::presenter() {
    static ClientTooOldPresenter shared = [] {
        ClientTooOldPresenter made;
        // Looks the controller up when a refusal is presented, so building the presenter alone
        // creates no controller.
        made.present = [](const ClientTooOld& refusal) {
            ClientTooOldWindowController::shared().present(refusal);
        };
        return made;
    }();
    return shared;
}

ClientTooOldLatch::OnFirstLatch ClientTooOldWindowController::latchHook(Executor& mainExecutor,
                                                                        ClientTooOldPresenter& presenter) {
    // Executor and presenter are captured by reference and must outlive the hook. The refusal is
    // copied, because the posted task runs after this call may have returned.
    return [&mainExecutor, &presenter](const ClientTooOld& refusal) {
        mainExecutor.post([&presenter, refusal] { presenter.offer(refusal); });
    };
}

ClientTooOldLatch::OnFirstLatch ClientTooOldWindowController::latchHook() {
    return latchHook(QtEventLoopExecutor::main(), presenter());
}

void ClientTooOldWindowController::present(const ClientTooOld& refusal) {
    if (window_) {
        bringToFront(*window_);
        return;
    }
    // The window keeps a reference to the flow, so the flow has to exist first.
    flow_ = makeFlow();
    window_ = std::make_unique<ClientTooOldWindow>(*flow_, refusal, [this] { windowWillClose(); });
    glassFollower_.emplace(window_.get());
    window_->adjustSize();
    if (const auto* screen = QApplication::primaryScreen()) {
        // With an available area of 1920x1040 at the origin and a 300x200 window, the centres
        // (959,519) and (149,99) give the position (810,420).
        window_->move(screen->availableGeometry().center() - window_->rect().center());
    }
    bringToFront(*window_);
}

void ClientTooOldWindowController::windowWillClose() {
    glassFollower_.reset();
    // Called from the window's own close event: it goes once that event has returned.
    if (window_) {
        // `window_` is null from here on, so a `present` before the deferred deletion already
        // builds a new window.
        window_.release()->deleteLater();
    }
}

std::unique_ptr<ClientTooOldUpdateFlow> ClientTooOldWindowController::makeFlow() {
    return std::make_unique<ClientTooOldUpdateFlow>(makeProber_(), openURL_, [this] {
        // The flow stays after its window has closed, so its callback may find none.
        if (window_) {
            window_->dropStayOnTop();
        }
    });
}

}  // namespace ruzovired
