/*
 * Shows a fixed paragraph and a who line while a recording is about to start; each setCountdown
 * call refreshes the who line and the accessible name.
 */
#include "halo/cards/meeting/HaloMeetingCountdownFace.h"

#include <QtWidgets/QBoxLayout>

#include "halo/cards/meeting/HaloMeetingCardFonts.h"
#include "halo/cards/shared/HaloParagraph.h"
#include "halo/cards/shared/HaloWhoLine.h"
#include "library/LibraryFormat.h"

namespace ruzovired {

HaloMeetingCountdownFace::HaloMeetingCountdownFace(AvatarImageCache* avatars, QWidget* parent)
    : HaloMeetingFaceFrame(parent),
      paragraph_(new HaloParagraph(HaloMeetingCardFonts::paragraphStyle())),
      whoLine_(new HaloWhoLine(avatars)) {
    paragraph_->setPlainText("Join the call; Halo becomes a small pill once recording starts.");
    content()->addWidget(paragraph_);
    content()->addSpacing(12);
    content()->addWidget(whoLine_);
}

// With 3 remaining and a clock time of 09:05 this gives "Starting in 3, Consent acknowledged
// 09:05".
std::string HaloMeetingCountdownFace::label(const HaloCountdown& countdown, const ZoneCalendar& calendar) {
    return "Starting in " + std::to_string(countdown.remaining) + ", Consent acknowledged " +
           LibraryFormat::clockTime(countdown.acknowledgedAt, calendar);
}

// The remaining count reaches only the accessible name here; nothing this face draws shows the
// number. The acknowledged time goes to the who line as well.
void HaloMeetingCountdownFace::setCountdown(const HaloCountdown& countdown, const ZoneCalendar& calendar) {
    whoLine_->setValue({countdown.consent.workspaceName, countdown.consent.identity, countdown.acknowledgedAt,
                        calendar, HaloAvatar::Style::neutral, 20});
    setAccessibleName(QString::fromStdString(label(countdown, calendar)));
}

}  // namespace ruzovired
