#pragma once

#include <optional>
#include <string>

#include "halo/cards/HaloAnswers.h"
#include "halo/cards/HaloCardEnvironment.h"
#include "halo/cards/meeting/HaloMeetingFaceFrame.h"
#include "halo/surface/HaloCallConsent.h"
#include "halo/surface/HaloConsent.h"

namespace ruzovired {

class HaloElidedLabel;
class HaloFaceButton;
class HaloParagraph;
class HaloWhoLine;

// The consent question inside the meeting card, for a meeting or an unplanned call: where the user
// already is, who is invited, the disclosure with its bold lead, a refusal in warning ink, "Record"
// and "Don't record" with a hint, and the who line. Main thread only.
class HaloMeetingConsentFace : public HaloMeetingFaceFrame {
    Q_OBJECT

  public:
    explicit HaloMeetingConsentFace(AvatarImageCache* avatars, QWidget* parent = nullptr);

    void setConsent(const HaloConsent& consent, const ZoneCalendar& calendar, const HaloAnswers& answers);
    void setCallConsent(const HaloCallConsent& call, const ZoneCalendar& calendar,
                        const HaloAnswers& answers);

    // The spoken labels of the two questions.
    static std::string consentLabel(const HaloConsent& consent);
    static std::string callConsentLabel(const HaloCallConsent& call);

    // What shows, for tests.
    const HaloElidedLabel* joined() const { return joined_; }
    const HaloElidedLabel* attendees() const { return attendees_; }
    const HaloParagraph* disclosure() const { return disclosure_; }
    const HaloParagraph* refusal() const { return refusal_; }
    HaloFaceButton* recordButton() const { return record_; }
    HaloFaceButton* dontRecordButton() const { return dontRecord_; }
    const HaloElidedLabel* footnote() const { return footnote_; }
    const HaloWhoLine* whoLine() const { return whoLine_; }

  private:
    void setShared(const std::optional<std::string>& refusal, const HaloAnswers& answers,
                   const char* footnote);

    QWidget* joinedRow_;
    HaloElidedLabel* joined_;
    QWidget* attendeeRow_;
    HaloElidedLabel* attendees_;
    HaloParagraph* disclosure_;
    QWidget* refusalRow_;
    HaloParagraph* refusal_;
    HaloFaceButton* record_;
    HaloFaceButton* dontRecord_;
    HaloElidedLabel* footnote_;
    HaloWhoLine* whoLine_;
};

}  // namespace ruzovired
