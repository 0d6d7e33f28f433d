/*
 * Turns a press into one probe of the updater and its outcome into either the updater's own check
 * or the download page. Every outcome passes through resolve(), which accepts it only while its
 * token is the one in flight.
 */
#include "updates/ClientTooOldUpdateFlow.h"

#include <QtCore/QPointer>

#include "auth/ClientTooOld.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {

ClientTooOldUpdateFlow::ClientTooOldUpdateFlow(std::shared_ptr<UpdateProbing> prober, OpenURL openURL,
                                               std::function<void()> willInstall, QObject* parent)
    : QObject(parent),
      prober_(std::move(prober)),
      openURL_(std::move(openURL)),
      willInstall_(std::move(willInstall)) {}

void ClientTooOldUpdateFlow::press(const std::optional<std::string>& downloadURL) {
    const std::string page = downloadURL.value_or(std::string(ClientTooOld::fallbackDownloadURL()));
    if (!prober_) {
        openURL_(page);
        return;
    }
    if (inFlight_) {
        return;
    }
    const std::uint64_t token = ++lastToken_;
    // Set before any path that can resolve, since resolve() drops a token that is not in flight.
    inFlight_ = token;
    setState(State::probing);
    if (!prober_->canCheckForUpdates()) {
        resolve(UpdateProbeOutcome::failed, token, page);
        return;
    }
    // A running updater session counts as an update found, so no probe is started.
    if (prober_->sessionInProgress()) {
        resolve(UpdateProbeOutcome::found, token, page);
        return;
    }
    auto& delegate = prober_->relaunchDelegate();
    // The guarded pointer turns null when the flow is destroyed, so a late outcome is dropped.
    delegate.probeObserver = [flow = QPointer<ClientTooOldUpdateFlow>(this), token,
                              page](UpdateProbeOutcome outcome) {
        if (flow) {
            flow->resolve(outcome, token, page);
        }
    };
    delegate.probeOutcome.reset();
    prober_->checkForUpdateInformation();
}

void ClientTooOldUpdateFlow::resolve(UpdateProbeOutcome outcome, std::uint64_t token,
                                     const std::string& page) {
    // After press 1 resolves and press 2 starts, a repeated outcome for token 1 differs from 2 and
    // is ignored.
    if (inFlight_ != token) {
        return;
    }
    inFlight_.reset();
    if (outcome == UpdateProbeOutcome::found) {
        setState(State::idle);
        if (hookInstalledOrLogged(willInstall_, "announcing the update install")) {
            willInstall_();
        }
        prober_->checkForUpdates();
        return;
    }
    setState(State::openedDownloadPage);
    openURL_(page);
}

void ClientTooOldUpdateFlow::setState(State state) {
    if (state_ == state) {
        return;
    }
    state_ = state;
    emit stateChanged();
}

}  // namespace ruzovired
