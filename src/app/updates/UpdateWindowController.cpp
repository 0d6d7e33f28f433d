/*
 * Shows one update window at a time and wraps the caller's close action, so that the controller
 * lets go of the window before the caller hears of the close.
 */
#include "updates/UpdateWindowController.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>

#include "support/SkippedHookLog.h"

namespace ruzovired {

UpdateWindowController& UpdateWindowController::shared() {
    static auto* controller = [] {
        auto* made = new UpdateWindowController();
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         [made] { made->forget(); });
        return made;
    }();
    return *controller;
}

void UpdateWindowController::show(const UpdateWindowContent& content, UpdateWindowActions actions) {
    if (window_) {
        // The old window's close is not the end of the session: the new content carries it on.
        window_->hide();
        forget();
    }
    auto closed = std::move(actions.closed);
    actions.closed = [this, closed = std::move(closed)] {
        glassFollower_.reset();
        if (window_) {
            // This closure lives inside the window's own actions, so the window must survive until
            // `closed` has returned; deferred deletion ensures that. With `window_` already null,
            // `closed` may show new content.
            window_.release()->deleteLater();
        }
        if (hookInstalledOrLogged(closed, "the update window's close")) {
            closed();
        }
    };
    window_ = std::make_unique<UpdateWindow>(content, std::move(actions));
    glassFollower_.emplace(window_.get());
    window_->adjustSize();
    if (const auto* screen = QApplication::primaryScreen()) {
        window_->move(screen->availableGeometry().center() - window_->rect().center());
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void UpdateWindowController::forget() {
    // The follower was given the window's pointer, so it goes first.
    glassFollower_.reset();
    window_.reset();
}

}  // namespace ruzovired
