/*
 * Clears notes-ready notices by reading the placer's two sets, filtering them and withdrawing the
 * matches in one call.
 */
#include "notifications/vocabulary/WithdrawNotesReady.h"

#include "notifications/vocabulary/NotificationPlacing.h"
#include "notifications/vocabulary/NotificationRequests.h"

namespace ruzovired {

void withdrawNotesReady(NotificationPlacing& placer) {
    // Pending is read before delivered: a notice that shows between the two reads is then still
    // found in the second set.
    const auto pending = placer.pending();
    const auto delivered = placer.delivered();
    placer.withdraw(NotificationRequests::notesReadyIdentifiers(pending, delivered));
}

}  // namespace ruzovired
