/*
 * Hosts the refusal's view in a parentless window and mirrors the update flow into it: a press in
 * the view goes to the flow, whose state change comes back as new status text. The close is passed
 * on to the owner's callback.
 */
#include "updates/ClientTooOldWindow.h"

#include <QtGui/QCloseEvent>
#include <QtWidgets/QVBoxLayout>

#include "support/SkippedHookLog.h"
#include "updates/ClientTooOldUpdateFlow.h"
#include "updates/ClientTooOldView.h"

namespace ruzovired {

ClientTooOldWindow::ClientTooOldWindow(ClientTooOldUpdateFlow& flow, const ClientTooOld& refusal,
                                       std::function<void()> onClose)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      flow_(flow),
      onClose_(std::move(onClose)) {
    setWindowTitle(QString::fromUtf8(kTitle));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Ties the window to the layout's size hint, so it follows the view when the status changes
    // its size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    view_ = new ClientTooOldView(
        refusal.minBuild, [&flow, downloadURL = refusal.downloadURL] { flow.press(downloadURL); }, this);
    layout->addWidget(view_);
    connect(&flow_, &ClientTooOldUpdateFlow::stateChanged, this, &ClientTooOldWindow::showFlowState);
    // The signal covers later changes; this call shows the state the flow is already in.
    showFlowState();
}

void ClientTooOldWindow::dropStayOnTop() {
    // Changing a window flag hides a visible widget in Qt, so visibility is read first and
    // restored afterwards.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    if (visible) {
        show();
    }
}

void ClientTooOldWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (hookInstalledOrLogged(onClose_, "the client-too-old window's close")) {
        onClose_();
    }
}

void ClientTooOldWindow::showFlowState() {
    view_->setStatus(flow_.state() == ClientTooOldUpdateFlow::State::probing,
                     flow_.state() == ClientTooOldUpdateFlow::State::openedDownloadPage);
}

}  // namespace ruzovired
