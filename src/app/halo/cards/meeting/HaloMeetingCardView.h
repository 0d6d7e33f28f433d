#pragma once

#include <memory>

#include <QtCore/QMargins>

#include "halo/cards/HaloAnswers.h"
#include "halo/cards/HaloCard.h"
#include "halo/cards/HaloCardEnvironment.h"
#include "halo/cards/meeting/HaloMeetingCardContent.h"
#include "halo/cards/meeting/HaloMeetingCardTexts.h"

class QLabel;
class QMenu;

namespace ruzovired {

class HaloBriefDwell;
class HaloCardCloseButton;
class HaloDelayScheduler;
class HaloElidedLabel;
class HaloMeetingBrief;
class HaloMeetingConsentFace;
class HaloMeetingCountdownFace;
class HaloMeetingMetaLine;
class HaloMeetingSplitButton;

// The Halo's corner card for one meeting or unplanned call: a 404 px rounded card (with its two
// shadows painted by hand inside a transparent margin) holding the calendar bar, the title and the
// time line, and at its end the split record button or the countdown; below, the brief, the consent,
// the countdown or the call consent. Updated in place by `setValue`, so hover, the brief's dwell and
// the time line's timer survive. The time line is drawn again when its text changes (never with a
// fixed instant, while hidden, or in a snapshot); the brief opens after the pointer rests 2.5 s.
// Main thread only; the environment's avatar cache must outlive the card.
class HaloMeetingCardView : public HaloCard, public HaloMeetingCardTexts {
    Q_OBJECT

  public:
    static constexpr int kCardWidth = 404;
    static constexpr double kCardRadius = 22;
    static constexpr int kRowMinimumHeight = 58;
    // Room around the card for its shadow and the close button.
    static constexpr QMargins kMargin{16, 8, 16, 28};
    static constexpr int kWidth = kCardWidth + 16 + 16;

    explicit HaloMeetingCardView(HaloCardEnvironment environment, QWidget* parent = nullptr);
    ~HaloMeetingCardView() override;

    void present(const HaloCardInput& input) override;
    void setValue(HaloMeetingCardContent content, HaloAnswers answers);
    const HaloMeetingCardContent& content() const { return content_; }

    // The pointer entered or left the card (its margin included).
    void pointerHover(bool inside);
    bool isHovered() const { return hovered_; }
    const HaloBriefDwell& briefDwell() const { return *dwell_; }
    // The chevron menu as it would open now; `popUpMenu` shows it at the pointer.
    std::unique_ptr<QMenu> buildMenu();
    void popUpMenu();
    // The card's spoken label.
    std::string accessibilityLabel() const { return content_.nudge.title; }

    // What shows, for tests.
    QRect cardRect() const;
    QRect shapeRect() const override { return cardRect(); }
    const HaloElidedLabel* title() const { return title_; }
    const HaloMeetingMetaLine* metaLine() const { return meta_; }
    HaloMeetingSplitButton* splitButton() const { return split_; }
    const QLabel* countLabel() const { return count_; }
    HaloCardCloseButton* closeButton() const { return close_; }
    const HaloMeetingBrief* brief() const { return brief_; }
    HaloMeetingConsentFace* consentFace() const { return consentFace_; }
    const HaloMeetingCountdownFace* countdownFace() const { return countdownFace_; }
    const QWidget* calendarBar() const { return calendarBar_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void apply();
    void refreshMeta();
    void placeCloseButton();

    HaloCardEnvironment env_;
    HaloMeetingCardContent content_;
    HaloAnswers answers_;
    bool hovered_ = false;
    std::unique_ptr<HaloBriefDwell> dwell_;
    std::shared_ptr<HaloDelayScheduler> metaTimer_;
    QWidget* card_;
    QWidget* calendarBar_;
    HaloElidedLabel* title_;
    HaloMeetingMetaLine* meta_;
    HaloMeetingSplitButton* split_;
    QLabel* count_;
    HaloMeetingBrief* brief_;
    HaloMeetingConsentFace* consentFace_;
    HaloMeetingCountdownFace* countdownFace_;
    HaloCardCloseButton* close_;
};

}  // namespace ruzovired
