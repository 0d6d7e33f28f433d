/*
 * Builds the store's errors through named factories, which are the way in because the constructor
 * is private. Only unexpectedStatus carries a status, so two errors of another kind compare equal
 * by kind alone.
 */
#include "auth/CredentialStoreError.h"

namespace ruzovired {
namespace {

std::string describe(CredentialStoreError::Kind kind, std::optional<int> status) {
    switch (kind) {
        case CredentialStoreError::Kind::unexpectedStatus:
            return "unexpectedStatus(" + std::to_string(status.value_or(0)) + ")";
        case CredentialStoreError::Kind::encodingFailed:
            return "encodingFailed";
        case CredentialStoreError::Kind::keyringLocked:
            return "keyringLocked";
        case CredentialStoreError::Kind::keyringUnreachable:
            return "keyringUnreachable";
    }
    return "unknown";
}

}  // namespace

// The message is composed in the initialiser list because runtime_error takes its text at
// construction and offers no way to change it later.
CredentialStoreError::CredentialStoreError(Kind kind, std::optional<int> status)
    : std::runtime_error(describe(kind, status)), kind_(kind), status_(status) {}

CredentialStoreError CredentialStoreError::unexpectedStatus(int status) {
    return {Kind::unexpectedStatus, status};
}
CredentialStoreError CredentialStoreError::encodingFailed() {
    return {Kind::encodingFailed, std::nullopt};
}
CredentialStoreError CredentialStoreError::keyringLocked() {
    return {Kind::keyringLocked, std::nullopt};
}
CredentialStoreError CredentialStoreError::keyringUnreachable() {
    return {Kind::keyringUnreachable, std::nullopt};
}

}  // namespace ruzovired
