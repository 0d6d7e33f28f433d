/*
 * Words the one-line prompt so that the visible meta text and the spoken label come from one rule
 * and cannot disagree.
 */
#include "halo/cards/meeting/HaloNudgeContent.h"

#include "halo/cards/meeting/HaloMeetingCardTexts.h"
#include "halo/cards/shared/HaloCardText.h"

namespace ruzovired {

HaloNudgeContent HaloNudgeContent::callOffer(std::optional<ConferencingPlatform> platform) {
    HaloNudgeContent content;
    content.title = HaloMeetingCardTexts::offCalendarNudge(platform).title;
    content.meta = platform ? "not on your calendar" : "";
    content.recordAnswer = platform ? "Record now" : "Record";
    return content;
}

// A meta that is set but empty still counts as set, so a browser call shows nothing instead of a
// countdown.
std::string HaloNudgeContent::metaText() const {
    return meta ? *meta : HaloCardText::countdownText(secondsUntilStart);
}

std::string HaloNudgeContent::accessibilityLabel() const {
    const auto text = metaText();
    return text.empty() ? title : title + ", " + text;
}

}  // namespace ruzovired
