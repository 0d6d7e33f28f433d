#include "updates/ClientTooOldPresenter.h"

namespace ruzovired {

void ClientTooOldPresenter::offer(const ClientTooOld& refusal) {
    if (presented) {
        return;
    }
    if (isFirstRunPresented && isFirstRunPresented()) {
        held = refusal;
        return;
    }
    presented = true;
    if (present) {
        present(refusal);
    }
}

}  // namespace ruzovired
