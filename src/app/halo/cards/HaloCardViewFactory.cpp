/*
 * Maps each root kind to a newly built view that the caller owns. The meeting cards and the
 * classify card get the whole environment, the auto-stop and updated notes only the parts they
 * use, and the other views nothing. A value outside the enumeration ends in an exception, so a
 * caller never gets a null card.
 */
#include "halo/cards/HaloCardViewFactory.h"

#include <stdexcept>
#include <string>

// Meeting cards.
#include "halo/cards/meeting/HaloConsentView.h"
#include "halo/cards/meeting/HaloCountdownView.h"
#include "halo/cards/meeting/HaloMeetingCardView.h"
// Recording cards.
#include "halo/cards/notes/HaloAutoStopNoteView.h"
#include "halo/cards/notes/HaloUpdatedView.h"
#include "halo/cards/recording/HaloPillView.h"
#include "halo/cards/recording/HaloSentView.h"
#include "halo/cards/recording/HaloStopView.h"
// Question and list cards.
#include "halo/cards/checklist/HaloChecklistView.h"
#include "halo/cards/classify/ClassifyCardView.h"
#include "halo/cards/permission/HaloPermissionView.h"
#include "halo/cards/stuck/HaloStuckView.h"
// Sign-in and onboarding.
#include "halo/onboarding/HaloOnboardingHost.h"
// At rest.
#include "halo/cards/idle/HaloIdleMarkView.h"
#include "halo/signin/HaloSignInView.h"

namespace ruzovired {

// Cards made later all draw on this one environment. It holds the avatar cache as a plain pointer,
// so keeping the environment does not keep the cache alive.
HaloCardViewFactory::HaloCardViewFactory(HaloCardEnvironment environment) : env_(std::move(environment)) {}

std::unique_ptr<HaloCard> HaloCardViewFactory::make(HaloRootKind kind) {
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a kind added to HaloRootKind without a view here.
    switch (kind) {
        // Meeting cards.
        case HaloRootKind::meetingCard:
            return std::make_unique<HaloMeetingCardView>(env_);
        case HaloRootKind::consent:
            return std::make_unique<HaloConsentView>(env_);
        case HaloRootKind::countdown:
            return std::make_unique<HaloCountdownView>(env_);

            // Recording cards.
#include "halo/cards/notes/HaloAutoStopNoteView.h"
#include "halo/cards/notes/HaloUpdatedView.h"
#include "halo/cards/recording/HaloPillView.h"
#include "halo/cards/recording/HaloSentView.h"
#include "halo/cards/recording/HaloStopView.h"
        // The recording has two roots: haloRootKind picks this one while no stop stage is set and
        // the stop card once one is.
        case HaloRootKind::recordingHost:
            return std::make_unique<HaloPillView>();
        case HaloRootKind::stop:
            return std::make_unique<HaloStopView>();
        // haloRootKind never returns this kind or idleMark, so whoever wants either has to name it
        // directly.
        case HaloRootKind::sent:
            return std::make_unique<HaloSentView>();
        case HaloRootKind::autoStopNote:
            // The clock is passed as a function, not as a time read now. makeScheduler may be
            // empty, and calling an empty std::function throws, so the view then gets a null
            // scheduler.
            return std::make_unique<HaloAutoStopNoteView>(
                env_.wallNow, env_.makeScheduler ? env_.makeScheduler() : nullptr);
        case HaloRootKind::updated:
            return std::make_unique<HaloUpdatedView>(env_.makeScheduler ? env_.makeScheduler() : nullptr);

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
            return std::make_unique<HaloSignInView>();
        case HaloRootKind::onboarding:
            return std::make_unique<HaloOnboardingHost>();
        case HaloRootKind::idleMark:
            return std::make_unique<HaloIdleMarkView>();
    }
    // Only a value cast from outside the enumeration lands here.
    throw std::invalid_argument("no Halo card for kind " + std::to_string(static_cast<int>(kind)));
}

}  // namespace ruzovired
