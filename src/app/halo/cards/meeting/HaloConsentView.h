#pragma once

#include <optional>
#include <string>
#include <vector>

#include "halo/cards/HaloAnswers.h"
#include "halo/cards/HaloCardEnvironment.h"
#include "halo/cards/meeting/HaloConsentContent.h"
#include "halo/cards/shared/HaloNudgeAnswer.h"
#include "halo/cards/shared/HaloQuestionCard.h"

namespace ruzovired {

class HaloAnswerRow;
class HaloElidedLabel;
class HaloParagraph;
class HaloWhoLine;

// The consent question without the meeting card: a 392 px question card naming the meeting (or
// the call), the disclosure with its bold lead, a refusal in warning ink, "Record" and "Don't
// record" with a hint, and the who line. Updated in place. Main thread only.
class HaloConsentView : public HaloQuestionCard {
    Q_OBJECT

  public:
    explicit HaloConsentView(HaloCardEnvironment environment, QWidget* parent = nullptr);

    void present(const HaloCardInput& input) override;
    void setValue(HaloConsentContent content, HaloAnswers answers);
    const HaloConsentContent& content() const { return *content_; }

    // The two answers in reading order.
    static std::vector<HaloNudgeAnswer> answers(const HaloAnswers& answers);

    // The texts the consent cards share.
    static std::optional<std::string> schedule(const std::optional<HaloConsentContent::Instant>& startsAt,
                                               const std::optional<HaloConsentContent::Instant>& endsAt,
                                               const ZoneCalendar& calendar);
    static std::string joinedLine(ConferencingPlatform platform);
    static std::optional<std::string> attendeeLine(
        const std::optional<std::vector<RuzoviredMeeting::Attendee>>& attendees,
        const std::optional<std::string>& userEmail);

    // What shows, for tests.
    const HaloElidedLabel* titleLabel() const { return title_; }
    const HaloElidedLabel* trailingLabel() const { return trailing_; }
    const HaloElidedLabel* joinedLabel() const { return joined_; }
    const QWidget* metaRow() const { return metaRow_; }
    const HaloParagraph* refusal() const { return refusal_; }
    HaloAnswerRow* answerRow() const { return answerRow_; }
    const HaloElidedLabel* hintLabel() const { return hint_; }
    const HaloWhoLine* whoLine() const { return whoLine_; }

  private:
    HaloCardEnvironment env_;
    std::optional<HaloConsentContent> content_;
    QWidget* joinedRow_;
    HaloElidedLabel* joined_;
    HaloElidedLabel* title_;
    HaloElidedLabel* trailing_;
    QWidget* metaRow_;
    HaloElidedLabel* attendees_;
    HaloElidedLabel* platform_;
    HaloParagraph* refusal_;
    HaloAnswerRow* answerRow_;
    HaloElidedLabel* hint_;
    HaloWhoLine* whoLine_;
};

}  // namespace ruzovired
