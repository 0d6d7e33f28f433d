#pragma once

#include <QtWidgets/QWidget>

namespace ruzovired {

class SettingsRow;

// A settings row that acts as one button: a click anywhere on it counts. Draws nothing itself
// beyond the row. Main thread only; Qt ownership.
class SettingsLinkRow final : public QWidget {
    Q_OBJECT

  public:
    explicit SettingsLinkRow(const QString& label, QWidget* parent = nullptr);
    // The same with a control at the trailing end that takes no clicks of its own (a key hint).
    SettingsLinkRow(const QString& label, QWidget* trailing, QWidget* parent);

    QSize sizeHint() const override;

  signals:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    SettingsRow* row_ = nullptr;
    bool pressed_ = false;
};

}  // namespace ruzovired
