#include "auth/KeychainCredentialStore.h"

#include "auth/LibsecretCalls.h"
#include "auth/SecretServiceCalls.h"
#include "auth/Utf8.h"

namespace ruzovired {
namespace {

std::string labelFor(const std::string& service, CredentialItem item) {
    return service + " " + std::string(rawValue(item));
}

}  // namespace

KeychainCredentialStore::KeychainCredentialStore(std::string service, bool useDataProtection,
                                                 std::shared_ptr<SecretServiceCalls> calls)
    : service_(std::move(service)),
      useDataProtection_(useDataProtection),
      calls_(calls ? std::move(calls) : std::make_shared<LibsecretCalls>()) {}

// One replacing store: a failure leaves the old value in place, so a refresh token the provider has
// already rotated is never lost between a delete and an add.
void KeychainCredentialStore::save(CredentialItem item, std::string_view value) {
    if (!isValidUtf8(value)) {
        throw CredentialStoreError::encodingFailed();
    }
    calls_->store(service_, std::string(rawValue(item)), labelFor(service_, item), value);
}

// A plain lookup answers "nothing" for an item that stays locked; the search tells the two apart.
std::optional<std::string> KeychainCredentialStore::load(CredentialItem item) {
    auto found = calls_->search(service_, std::string(rawValue(item)));
    if (found.empty()) {
        return std::nullopt;
    }
    for (const auto& candidate : found) {
        if (!candidate.locked && candidate.secret) {
            if (!isValidUtf8(*candidate.secret)) {
                return std::nullopt;
            }
            return candidate.secret;
        }
    }
    throw CredentialStoreError::keyringLocked();
}

void KeychainCredentialStore::deleteItem(CredentialItem item) {
    calls_->clear(service_, std::string(rawValue(item)));
}

}  // namespace ruzovired
