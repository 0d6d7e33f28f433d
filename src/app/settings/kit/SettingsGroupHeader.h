#pragma once

#include <optional>

#include <QtWidgets/QWidget>

namespace ruzovired {

class PaletteLabel;

// The caption above a card: a semibold muted title and an optional faint detail on one baseline.
// Texts are plain. Main thread only.
class SettingsGroupHeader : public QWidget {
    Q_OBJECT

  public:
    SettingsGroupHeader(const QString& title, const std::optional<QString>& detail,
                        QWidget* parent = nullptr);

    const PaletteLabel& title() const { return *title_; }
    const PaletteLabel* detail() const { return detail_; }

  private:
    PaletteLabel* title_;
    PaletteLabel* detail_ = nullptr;
};

}  // namespace ruzovired
