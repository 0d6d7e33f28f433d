#pragma once

#include <QtWidgets/QWidget>

namespace ruzovired {

class SettingsSplitWindow;

// The one top-level Settings window: titled "Orvik Settings", fixed at 760 × 640, kept (hidden)
// when closed (its close button or Ctrl+W) so that it opens again where it was. Main thread only; Qt
// ownership.
class SettingsWindow final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 760;
    static constexpr int kHeight = 640;

    explicit SettingsWindow(QWidget* parent = nullptr);
    ~SettingsWindow() override;

    SettingsSplitWindow& split() const { return *split_; }
    // Shows the window and brings it forward; the first time also centres it on its screen.
    void bringForward();

  private:
    SettingsSplitWindow* split_ = nullptr;
    bool centred_ = false;
};

}  // namespace ruzovired
