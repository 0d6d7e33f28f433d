#pragma once

#include <QtWidgets/QAbstractButton>

#include "settings/kit/SettingsButtonStyle.h"

namespace ruzovired {

// A push button drawn in the settings button look; its label is plain text (no mnemonics). Main
// thread only.
class SettingsButton : public QAbstractButton {
    Q_OBJECT

  public:
    explicit SettingsButton(const QString& label, bool isRisk = false, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    const SettingsButtonStyle& look() const { return style_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    SettingsButtonStyle style_;
};

}  // namespace ruzovired
