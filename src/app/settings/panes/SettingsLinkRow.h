#pragma once

#include <QtWidgets/QAbstractButton>

namespace ruzovired {

class SettingsRow;

// A settings row that acts as one button: a click anywhere on it counts. Draws nothing itself
// beyond the row. Main thread only; Qt ownership.
class SettingsLinkRow final : public QAbstractButton {
    Q_OBJECT

  public:
    explicit SettingsLinkRow(const QString& label, QWidget* parent = nullptr);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    SettingsRow* row_ = nullptr;
};

}  // namespace ruzovired
