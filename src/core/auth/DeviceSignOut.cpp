/*
 * Wipes the stored pairing in a fixed order: capture is stopped, the store is emptied, then each
 * credential item is read back and put under cleared, survived or unverified. The caller gets an
 * outcome only when the last two lists are empty; otherwise a SignOutError carries the names.
 */
#include "auth/DeviceSignOut.h"

#include <algorithm>

#include "auth/CredentialStore.h"
#include "auth/SignOutError.h"

namespace ruzovired {
namespace {

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

DeviceSignOut::DeviceSignOut(std::shared_ptr<CredentialStore> store, std::function<void()> stopCapture)
    : store_(std::move(store)), stopCapture_(std::move(stopCapture)) {}

SignOutOutcome DeviceSignOut::perform() {
    // Calling an empty std::function would throw, so a missing callback is skipped.
    if (stopCapture_) {
        stopCapture_();
    }
    try {
        store_->deleteAll();
    } catch (const std::exception& error) {
        throw SignOutError::storeFailure(error.what());
    }
    std::vector<std::string> cleared;
    std::vector<std::string> survived;
    std::vector<std::string> unverified;
    // The loop finishes before anything is thrown, so the error names each affected item. A value
    // that reads back empty counts as cleared.
    for (CredentialItem item : kAllCredentialItems) {
        std::string name(rawValue(item));
        try {
            auto value = store_->readBack(item);
            (value && !value->empty() ? survived : cleared).push_back(std::move(name));
        } catch (const std::exception&) {
            unverified.push_back(std::move(name));
        }
    }
    // A survivor is the worse news: it wins over items that could not be read back.
    if (!survived.empty()) {
        throw SignOutError::credentialsSurvived(sorted(std::move(survived)));
    }
    if (!unverified.empty()) {
        throw SignOutError::wipeUnverified(sorted(std::move(unverified)));
    }
    return SignOutOutcome{sorted(std::move(cleared))};
}

}  // namespace ruzovired
