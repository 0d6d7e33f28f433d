#pragma once

#include <QtWidgets/QAbstractButton>

namespace ruzovired {

// One segment of the cut-off choice: semibold on an accent tint when selected, regular on the
// second surface otherwise, a 1-point outline on 6-point corners. A pressed segment looks the same.
class LibraryCutoffSegment : public QAbstractButton {
    Q_OBJECT

  public:
    LibraryCutoffSegment(const QString& title, bool isSelected, QWidget* parent = nullptr);

    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont labelFont() const;

    bool selected_;
};

}  // namespace ruzovired
