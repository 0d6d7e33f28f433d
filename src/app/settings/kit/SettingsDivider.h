#pragma once

#include <QtWidgets/QWidget>

namespace ruzovired {

// The hairline between the rows of a card, starting where the row text starts. Main thread only.
class SettingsDivider : public QWidget {
    Q_OBJECT

  public:
    explicit SettingsDivider(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ruzovired
