#include "halo/cards/HaloCardViewFactory.h"

#include "halo/cards/StandInCard.h"
// Meeting cards.
// Recording cards.
// Question and list cards.
#include "halo/cards/checklist/HaloChecklistView.h"
#include "halo/cards/classify/ClassifyCardView.h"
#include "halo/cards/permission/HaloPermissionView.h"
#include "halo/cards/stuck/HaloStuckView.h"

namespace ruzovired {

HaloCardViewFactory::HaloCardViewFactory(HaloCardEnvironment environment) : env_(std::move(environment)) {}

std::unique_ptr<HaloCard> HaloCardViewFactory::make(HaloRootKind kind) {
    switch (kind) {
        // Meeting cards.
        case HaloRootKind::meetingCard:
            return std::make_unique<StandInCard>(kind);
        case HaloRootKind::consent:
            return std::make_unique<StandInCard>(kind);
        case HaloRootKind::countdown:
            return std::make_unique<StandInCard>(kind);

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
            return std::make_unique<ClassifyCardView>(env_);
        case HaloRootKind::stuck:
            return std::make_unique<HaloStuckView>();
        case HaloRootKind::permission:
            return std::make_unique<HaloPermissionView>();
        case HaloRootKind::checklist:
            return std::make_unique<HaloChecklistView>();

        // Sign-in and onboarding.
        case HaloRootKind::signIn:
        case HaloRootKind::onboarding:
            break;
    }
    return std::make_unique<StandInCard>(kind);
}

}  // namespace ruzovired
