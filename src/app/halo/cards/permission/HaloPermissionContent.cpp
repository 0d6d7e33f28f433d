/*
 * Composes the wording and answers of the permission card from a health reason and, when known,
 * the meeting it affects. Both `make` overloads end in the same code: the headline and body are
 * chosen first, then joined into the spoken label, and the callbacks are attached to the two
 * answers. It holds no state, so a changed countdown needs a new value.
 */
#include "halo/cards/permission/HaloPermissionContent.h"

#include "halo/cards/shared/HaloCardText.h"

namespace ruzovired {

std::string HaloPermissionContent::headlineFor(HealthReason reason) {
    // Any reason other than the missing call-audio permission gets the microphone wording;
    // `primaryTitleFor` splits the reasons the same way, so headline and button agree.
    return reason == HealthReason::audioCapturePermissionMissing
               ? "Orvik can't hear the other side of the call"
               : "Orvik needs microphone access";
}

std::string HaloPermissionContent::primaryTitleFor(HealthReason reason) {
    return reason == HealthReason::audioCapturePermissionMissing ? "Allow" : "Open Settings";
}

std::string HaloPermissionContent::bodyTextFor(HealthReason reason,
                                               const std::optional<std::string>& meetingTitle,
                                               std::optional<double> secondsUntilStart) {
    const std::string sentence(userFacingSentence(reason));
    // A title without a time, or a time without a title, is dropped, since the lead-in sentence
    // needs both.
    if (!meetingTitle || !secondsUntilStart) {
        return sentence;
    }
    return *meetingTitle + " starts " + HaloCardText::countdownText(*secondsUntilStart) + ". " + sentence;
}

HaloPermissionContent HaloPermissionContent::make(HealthReason reason,
                                                  const std::optional<std::string>& meetingTitle,
                                                  std::optional<double> secondsUntilStart,
                                                  const HaloAnswers& answers) {
    HaloPermissionContent content;
    content.headline = headlineFor(reason);
    content.bodyText = bodyTextFor(reason, meetingTitle, secondsUntilStart);
    // Built from the two fields above, so they must be filled first.
    content.spokenLabel = content.headline + ". " + content.bodyText;
    // The order is kept by `answerTitles`: primary first, then skip. With default `HaloAnswers`
    // the titles are still there.
    content.answers = {
        {primaryTitleFor(reason), HaloButton::Kind::prominent, answers.onPrimary},
        {"Don't record", HaloButton::Kind::quiet, answers.onSkip},
    };
    return content;
}

HaloPermissionContent HaloPermissionContent::make(const HaloPermissionPrompt& prompt,
                                                  const HaloAnswers& answers) {
    return make(prompt.reason, prompt.title, prompt.secondsUntilStart, answers);
}

std::vector<std::string> HaloPermissionContent::answerTitles() const {
    std::vector<std::string> titles;
    for (const auto& answer : answers) {
        titles.push_back(answer.title);
    }
    return titles;
}

}  // namespace ruzovired
