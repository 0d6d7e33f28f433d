#pragma once

#include <optional>
#include <string>
#include <vector>

#include "halo/cards/HaloAnswers.h"
#include "halo/cards/shared/HaloNudgeAnswer.h"
#include "halo/surface/HaloPermissionPrompt.h"
#include "health/HealthReason.h"

namespace ruzovired {

// What the permission card says and offers before a meeting when a permission
// recording needs is missing: the headline and primary answer of the reason,
// the body (the meeting's start, when both its title and seconds are known,
// then the reason's sentence), the spoken label and the two answers. A plain
// value; the answers carry the card's callbacks.
struct HaloPermissionContent {
    std::string headline;
    std::string bodyText;
    std::string spokenLabel;
    std::vector<HaloNudgeAnswer> answers;

    static HaloPermissionContent make(HealthReason reason, const std::optional<std::string>& meetingTitle,
                                      std::optional<double> secondsUntilStart,
                                      const HaloAnswers& answers = {});
    static HaloPermissionContent make(const HaloPermissionPrompt& prompt, const HaloAnswers& answers = {});

    // The call-audio headline for a missing call-audio permission, the microphone
    // one otherwise.
    static std::string headlineFor(HealthReason reason);
    // "Allow" for call audio, "Open Settings" otherwise.
    static std::string primaryTitleFor(HealthReason reason);
    // "<title> starts in N min. " before the reason's sentence, when title and
    // seconds are both given.
    static std::string bodyTextFor(HealthReason reason, const std::optional<std::string>& meetingTitle,
                                   std::optional<double> secondsUntilStart);

    std::vector<std::string> answerTitles() const;
};

}  // namespace ruzovired
