#pragma once

#include "halo/cards/HaloAnswers.h"
#include "halo/cards/meeting/HaloMeetingCardContent.h"
#include "halo/cards/meeting/HaloMeetingFaceFrame.h"

namespace ruzovired {

class HaloElidedLabel;
class HaloFaceButton;
class HaloOpenChip;
class HaloParagraph;

// The meeting card's brief: while loading three still placeholder bars; else the stored brief as
// plain text over a foot (open-items chip, calendar name, "Open in Orvik"); else for a first meeting
// the first-meeting sentence and the attendee line. Main thread only.
class HaloMeetingBrief : public HaloMeetingFaceFrame {
    Q_OBJECT

  public:
    enum class Body { loading, brief, firstMeeting, none };

    explicit HaloMeetingBrief(QWidget* parent = nullptr);

    void setValue(const HaloMeetingCardContent& content, const HaloAnswers& answers);
    static Body body(const HaloMeetingCardContent& content);

    // What shows, for tests.
    Body shownBody() const { return body_; }
    const HaloParagraph* paragraph() const { return paragraph_; }
    const HaloOpenChip* chip() const { return chip_; }
    const HaloElidedLabel* calendarName() const { return calendarName_; }
    const HaloFaceButton* openInOrvik() const { return openInOrvik_; }
    const HaloElidedLabel* attendees() const { return attendees_; }

  private:
    Body body_ = Body::none;
    QWidget* skeleton_;
    HaloParagraph* paragraph_;
    QWidget* foot_;
    HaloOpenChip* chip_;
    HaloElidedLabel* calendarName_;
    HaloFaceButton* openInOrvik_;
    HaloElidedLabel* attendees_;
};

}  // namespace ruzovired
