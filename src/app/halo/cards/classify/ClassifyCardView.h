#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QMetaObject>

#include "halo/cards/HaloCardEnvironment.h"
#include "halo/cards/HaloFramedCard.h"
#include "halo/cards/classify/ClassifyCardContent.h"

class QVBoxLayout;

namespace ruzovired {

class ClassifyDealRow;
class ClassifySunkenField;
class ClassifyTypeRow;
class HaloAnswerRow;
class HaloButton;
class HaloElidedLabel;
class HaloParagraph;
class HaloWhoLine;

// The classify card, 420 wide: "Classify recording" with the call's time, the
// name field (which takes the keyboard focus when the card first shows), the
// type row, for a deal the filter and the deals, then Save / "Keep as ad-hoc" /
// "Discard recording", or the discard question on a risk-tinted platter, and
// the who line. It writes the user's typing and clicks straight into the card
// and re-reads the card at each change notification, in place, so focus and
// caret survive. Return in the name field saves whatever Save's state. Main
// thread only; holds the card it shows.
class ClassifyCardView final : public HaloFramedCard {
    Q_OBJECT

  public:
    static constexpr int kWidth = 420;

    explicit ClassifyCardView(HaloCardEnvironment environment, QWidget* parent = nullptr);
    ~ClassifyCardView() override;

    // Shows a card with its answers; the workspace name goes into the who line
    // (the panel gives none).
    void setValue(std::shared_ptr<ClassifyCard> card, const HaloAnswers& answers,
                  std::optional<std::string> workspaceName = std::nullopt);
    void present(const HaloCardInput& input) override;

    const ClassifyCardContent& content() const { return content_; }
    const std::shared_ptr<ClassifyCard>& card() const { return card_; }
    ClassifySunkenField& nameField() const { return *name_; }
    ClassifySunkenField& filterField() const { return *filter_; }
    const ClassifyTypeRow& typeRow() const { return *typeRow_; }
    QWidget& dealPicker() const { return *dealPicker_; }
    const std::vector<ClassifyDealRow*>& dealRows() const { return dealRows_; }
    const HaloElidedLabel& timeLine() const { return *time_; }
    const HaloParagraph& dealNote() const { return *dealNote_; }
    const HaloAnswerRow& actions() const { return *actions_; }
    HaloButton& discardRequest() const { return *discardRequest_; }
    QWidget& discardQuestion() const { return *discardQuestion_; }
    const HaloAnswerRow& discardAnswers() const { return *discardAnswers_; }
    const HaloWhoLine& whoLine() const { return *who_; }
    // Every enabled and visible button in reading order, by title.
    std::vector<std::string> buttonTitles() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void refresh();
    void setDealRows(const std::vector<ClassifyCardContent::DealRow>& rows);
    void fire(HaloAnswers::Action HaloAnswers::*answer) const;

    HaloCardEnvironment env_;
    std::shared_ptr<ClassifyCard> card_;
    HaloAnswers answers_;
    std::optional<std::string> workspaceName_;
    QMetaObject::Connection observation_;
    ClassifyCardContent content_;
    bool focusClaimed_ = false;

    HaloElidedLabel* time_;
    ClassifySunkenField* name_;
    ClassifyTypeRow* typeRow_;
    QWidget* dealPicker_;
    ClassifySunkenField* filter_;
    HaloElidedLabel* dealsUnavailable_;
    QWidget* dealList_;
    QVBoxLayout* dealListLayout_;
    std::vector<ClassifyDealRow*> dealRows_;
    HaloParagraph* dealNote_;
    HaloAnswerRow* actions_;
    HaloButton* discardRequest_;
    QWidget* discardQuestion_;
    HaloAnswerRow* discardAnswers_;
    HaloWhoLine* who_;
};

}  // namespace ruzovired
