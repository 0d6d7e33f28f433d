#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "halo/cards/HaloCard.h"
#include "halo/surface/HaloUpdatedNote.h"

namespace ruzovired {

class HaloDelayScheduler;
class HaloPlatter;
class HaloQuestionFrame;
class HaloElidedLabel;
class HaloParagraph;
class HaloUpdatedHairline;

// The note after an update. Without lines: the mark and "Orvik updated to <version>" in one 44 px
// row as wide as the headline. With lines: a 392 px card with the headline, "What’s new" and a
// bullet per line, and the hairline of the dwell's time left along its bottom; the pointer entering
// and leaving it is reported (the dwell pauses while it rests there). Main thread only.
class HaloUpdatedView final : public HaloCard {
    Q_OBJECT

  public:
    struct Value {
        HaloUpdatedNote note;
        // The dwell's share left, 0…1; nothing: always 1.
        std::function<double()> remaining;
        std::function<void(bool inside)> onHover;
    };

    // `frames`: the one-shot timer of the hairline's redraws (a precise Qt timer by default).
    explicit HaloUpdatedView(std::shared_ptr<HaloDelayScheduler> frames = {}, QWidget* parent = nullptr);
    ~HaloUpdatedView() override;

    void setValue(Value value);
    void present(const HaloCardInput& input) override;

    const HaloUpdatedNote& note() const { return value_.note; }
    bool showsCard() const;
    const HaloUpdatedHairline& hairline() const { return *hairline_; }
    HaloUpdatedHairline& hairline() { return *hairline_; }
    const std::vector<HaloParagraph*>& bulletTexts() const { return bullets_; }
    const HaloElidedLabel& cardHeadline() const { return *cardHeadline_; }
    const HaloElidedLabel& rowHeadline() const { return *rowHeadline_; }

    bool hasHeightForWidth() const override { return false; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void rebuildBullets();

    Value value_;
    HaloPlatter* row_ = nullptr;
    HaloElidedLabel* rowHeadline_ = nullptr;
    HaloQuestionFrame* card_ = nullptr;
    HaloElidedLabel* cardHeadline_ = nullptr;
    QWidget* bulletList_ = nullptr;
    std::vector<HaloParagraph*> bullets_;
    HaloUpdatedHairline* hairline_ = nullptr;
};

}  // namespace ruzovired
