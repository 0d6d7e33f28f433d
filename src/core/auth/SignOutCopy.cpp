/*
 * Builds the sign-out texts and links that depend on a value: the warning that counts undelivered
 * recordings, and the address of the device page.
 */
#include "auth/SignOutCopy.h"

namespace ruzovired::SignOutCopy {

std::string strandWarning(int count) {
    // Only exactly 1 is singular; 0 would read "0 recordings haven't".
    const bool one = count == 1;
    const std::string pronoun = one ? "it" : "them";
    const std::string subject = one ? "1 recording hasn't" : std::to_string(count) + " recordings haven't";
    return subject + " reached Orvik yet. Signing out abandons " + pronoun +
           " permanently: the audio stays on this computer, but re-pairing creates a " +
           "new device identity that can never upload " + pronoun + ".";
}

Url registryURL(const Url& base) {
    return joinURL(base, registryPath);
}

}  // namespace ruzovired::SignOutCopy
