/*
 * Gives an absent, badly encoded or wrongly sized key one fixed message.
 */
#include "updates/UpdatePublicKeyError.h"

namespace ruzovired {

UpdatePublicKeyError::UpdatePublicKeyError()
    : std::runtime_error("Info.plist key ORVIKUpdateFeedPublicKey is not an Ed25519 public key") {}

}  // namespace ruzovired
