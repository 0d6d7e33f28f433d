#pragma once

#include <string>

#include "halo/cards/meeting/HaloMeetingFaceFrame.h"
#include "halo/surface/HaloCountdown.h"
#include "notifications/rows/ZoneCalendar.h"

namespace ruzovired {

class AvatarImageCache;
class HaloParagraph;
class HaloWhoLine;

// The pre-roll inside the meeting card: what happens next, and the who line with the time consent
// was acknowledged. No control and no timer of its own: each count arrives as a new value. Main
// thread only.
class HaloMeetingCountdownFace : public HaloMeetingFaceFrame {
    Q_OBJECT

  public:
    explicit HaloMeetingCountdownFace(AvatarImageCache* avatars, QWidget* parent = nullptr);

    void setCountdown(const HaloCountdown& countdown, const ZoneCalendar& calendar);
    // "Starting in 3, Consent acknowledged 09:05".
    static std::string label(const HaloCountdown& countdown, const ZoneCalendar& calendar);

    const HaloWhoLine* whoLine() const { return whoLine_; }

  private:
    HaloParagraph* paragraph_;
    HaloWhoLine* whoLine_;
};

}  // namespace ruzovired
