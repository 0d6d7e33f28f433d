#pragma once

#include <QtWidgets/QWidget>

namespace ruzovired {

// The one-pixel hairline rule across the full width.
class PanelRule : public QWidget {
    Q_OBJECT

  public:
    explicit PanelRule(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {1, 1}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ruzovired
