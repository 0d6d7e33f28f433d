#pragma once

#include <QtWidgets/QWidget>

class QVBoxLayout;

namespace ruzovired {

// The card that holds a pane's rows: a white (or surface) rounded rectangle with a hairline, the
// rows stacked without spacing. An empty card still draws its outline. Main thread only.
class SettingsGroup : public QWidget {
    Q_OBJECT

  public:
    static constexpr double kCornerRadius = 10;

    explicit SettingsGroup(QWidget* parent = nullptr);

    // Appends a row (the card takes it).
    void addRow(QWidget* row);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QVBoxLayout* rows_;
};

}  // namespace ruzovired
