/*
 * Lets one refusal through to the window and parks refusals that arrive during onboarding.
 */
#include "updates/ClientTooOldPresenter.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {

void ClientTooOldPresenter::offer(const ClientTooOld& refusal) {
    if (presented) {
        return;
    }
    if (isFirstRunPresented && isFirstRunPresented()) {
        // A later refusal during onboarding replaces this one.
        held = refusal;
        return;
    }
    presented = true;
    if (hookInstalledOrLogged(present, "presenting the client-too-old window")) {
        present(refusal);
    }
}

}  // namespace ruzovired
