/*
 * Passes a switch request to the controller, keeps the text of a refusal, then reads the real
 * state back through refresh.
 */
#include "settings/login/LoginItemModel.h"

#include <utility>

#include "settings/login/LoginItemError.h"

namespace ruzovired {

LoginItemModel::LoginItemModel(std::unique_ptr<LoginItemControlling> controller)
    : controller_(std::move(controller)) {
    refresh();
}

void LoginItemModel::refresh() {
    const LoginItemStatus status = controller_->status();
    isEnabled_ = status == LoginItemStatus::enabled;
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
    // Needed after a refusal too: its `changed` signal lets a switch already flipped by the click
    // return to the real state.
    refresh();
}

}  // namespace ruzovired
