#pragma once

#include <QtWidgets/QAbstractButton>

#include "halo/cards/classify/ClassifyCardContent.h"

namespace ruzovired {

// One deal of the classify card's picker: a radio dot, the deal's name and,
// when it has one, its account under it; on the second surface while selected
// (then also checked). Inset 8 at the sides and 6 above and below. Main thread
// only.
class ClassifyDealRow final : public QAbstractButton {
    Q_OBJECT

  public:
    explicit ClassifyDealRow(QWidget* parent = nullptr);

    void setRow(const ClassifyCardContent::DealRow& row);
    const ClassifyCardContent::DealRow& row() const { return row_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ClassifyCardContent::DealRow row_;
};

}  // namespace ruzovired
