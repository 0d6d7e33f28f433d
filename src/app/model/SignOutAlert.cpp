/*
 * Builds the text of the sign-out confirmation from the count of waiting uploads.
 */
#include "model/SignOutAlert.h"

#include "auth/SignOutCopy.h"

namespace ruzovired {

SignOutAlert SignOutAlert::forPendingCount(std::optional<int> pendingCount) {
    SignOutAlert alert{std::string(SignOutCopy::confirmTitle), std::string(SignOutCopy::confirmBody),
                       std::string(SignOutCopy::confirmAction), std::string(SignOutCopy::cancelAction)};
    // An unknown count still warns, unlike a count of 0, which leaves the body alone. A count of 3
    // adds the warning for 3 after a blank line.
    if (!pendingCount) {
        alert.informativeText += "\n\n" + std::string(SignOutCopy::strandWarningUnknown);
    } else if (*pendingCount > 0) {
        alert.informativeText += "\n\n" + SignOutCopy::strandWarning(*pendingCount);
    }
    return alert;
}

}  // namespace ruzovired
