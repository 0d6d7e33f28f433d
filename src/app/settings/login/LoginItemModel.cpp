#include "settings/login/LoginItemModel.h"

#include <utility>

#include "settings/login/LoginItemError.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {

LoginItemModel::LoginItemModel(std::unique_ptr<LoginItemControlling> controller,
                               std::function<void()> openLoginItemsSettings)
    : controller_(std::move(controller)), openLoginItemsSettings_(std::move(openLoginItemsSettings)) {
    refresh();
}

void LoginItemModel::refresh() {
    const LoginItemStatus status = controller_->status();
    isEnabled_ = status == LoginItemStatus::enabled;
    needsApproval_ = status == LoginItemStatus::requiresApproval;
    if (isEnabled_) {
        errorText_.reset();
    }
    emit changed();
}

void LoginItemModel::setEnabled(bool on) {
    try {
        if (on) {
            controller_->registerItem();
        } else {
            controller_->unregisterItem();
        }
        errorText_.reset();
    } catch (const LoginItemError& error) {
        errorText_ = error.what();
    }
    refresh();
}

void LoginItemModel::openLoginItemsSettings() const {
    if (hookInstalledOrLogged(openLoginItemsSettings_, "opening the login items settings")) {
        openLoginItemsSettings_();
    }
}

}  // namespace ruzovired
