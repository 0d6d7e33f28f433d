#pragma once

#include <array>
#include <functional>

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include "halo/cards/classify/ClassifyCardContent.h"

namespace ruzovired {

// One cell of the type row: its label at 11.5 px semibold, centred, on the
// second surface with a strong outline while selected, plain otherwise; checked
// while selected. Main thread only.
class ClassifyTypeCell final : public QAbstractButton {
    Q_OBJECT

  public:
    explicit ClassifyTypeCell(QWidget* parent = nullptr);

    void setCell(const ClassifyCardContent::TypeCell& cell);
    const ClassifyCardContent::TypeCell& cell() const { return cell_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ClassifyCardContent::TypeCell cell_;
};

// The three type cells sharing a sunken row equally, 4 apart inside a 3 px
// inset; a click reports the cell's type. Main thread only.
class ClassifyTypeRow final : public QWidget {
    Q_OBJECT

  public:
    explicit ClassifyTypeRow(std::function<void(AdhocMeetingType)> onPick, QWidget* parent = nullptr);

    void setCells(const std::vector<ClassifyCardContent::TypeCell>& cells);
    const std::array<ClassifyTypeCell*, 3>& cells() const { return cells_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::array<ClassifyTypeCell*, 3> cells_{};
};

}  // namespace ruzovired
