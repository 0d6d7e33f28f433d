#include "halo/cards/HaloCardViewFactory.h"

#include "halo/cards/StandInCard.h"
// Meeting cards.
#include "halo/cards/meeting/HaloConsentView.h"
#include "halo/cards/meeting/HaloCountdownView.h"
#include "halo/cards/meeting/HaloMeetingCardView.h"
// Recording cards.
// Question and list cards.

namespace ruzovired {

HaloCardViewFactory::HaloCardViewFactory(HaloCardEnvironment environment) : env_(std::move(environment)) {}

std::unique_ptr<HaloCard> HaloCardViewFactory::make(HaloRootKind kind) {
    switch (kind) {
        // Meeting cards.
        case HaloRootKind::meetingCard:
            return std::make_unique<HaloMeetingCardView>(env_);
        case HaloRootKind::consent:
            return std::make_unique<HaloConsentView>(env_);
        case HaloRootKind::countdown:
            return std::make_unique<HaloCountdownView>(env_);

        // Recording cards.
        case HaloRootKind::recordingHost:
            return std::make_unique<StandInCard>(kind);
        case HaloRootKind::stop:
            return std::make_unique<StandInCard>(kind);
        case HaloRootKind::sent:
            return std::make_unique<StandInCard>(kind);
        case HaloRootKind::autoStopNote:
            return std::make_unique<StandInCard>(kind);
        case HaloRootKind::updated:
            return std::make_unique<StandInCard>(kind);

        // Question and list cards.
        case HaloRootKind::classify:
            return std::make_unique<StandInCard>(kind);
        case HaloRootKind::stuck:
            return std::make_unique<StandInCard>(kind);
        case HaloRootKind::permission:
            return std::make_unique<StandInCard>(kind);
        case HaloRootKind::checklist:
            return std::make_unique<StandInCard>(kind);

        // Sign-in and onboarding.
        case HaloRootKind::signIn:
        case HaloRootKind::onboarding:
            break;
    }
    return std::make_unique<StandInCard>(kind);
}

}  // namespace ruzovired
