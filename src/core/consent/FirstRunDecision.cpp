/*
 * Decides the onboarding step; the pairing moment is tested first, so isPaired leads to
 * markComplete only at launch.
 */
#include "consent/FirstRunDecision.h"

namespace ruzovired {

FirstRunDecision FirstRunDecision::decide(bool isComplete, Moment moment, bool isPaired, bool hasRecordings) {
    if (isComplete || moment == Moment::pairing) {
        return none();
    }
    if (isPaired || hasRecordings) {
        return markComplete();
    }
    return presentOnboarding();
}

}  // namespace ruzovired
