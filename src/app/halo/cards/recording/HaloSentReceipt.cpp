/*
 * Holds the receipt's wording; the spoken label is joined from the two shown lines, so a change to
 * either reaches it too.
 */
#include "halo/cards/recording/HaloSentReceipt.h"

namespace ruzovired::HaloSentReceipt {

std::string title(bool saved) {
    return saved ? "Saved \u00B7 Sent to Orvik" : "Sent to Orvik";
}

std::string secondLine() {
    return "notes in a few minutes \u00B7 recording stays on this computer";
}

std::string accessibilityLabel(bool saved) {
    return title(saved) + ". " + secondLine();
}

}  // namespace ruzovired::HaloSentReceipt
