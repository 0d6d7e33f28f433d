#pragma once

#include <functional>

#include "chrome/HoverTrackingButton.h"

namespace ruzovired {

// The pill's hover button: a symbol ("pause.fill", 11.2 px) centred in a 28 × 28 square that is all
// clickable, muted when enabled and faint when not; its tooltip is the help text, which a disabled
// button also gives as its accessible description. Drawn at an opacity of its own. Main thread.
class HaloIconButton final : public HoverTrackingButton {
    Q_OBJECT

  public:
    enum class Symbol { pause };

    static constexpr int kSide = 28;
    static constexpr double kSymbolSize = 11.2;

    HaloIconButton(Symbol symbol, const QString& label, QWidget* parent = nullptr);

    void setHelp(const QString& help);
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }
    Symbol symbol() const { return symbol_; }

    QSize sizeHint() const override { return {kSide, kSide}; }

  protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void describe();

    Symbol symbol_;
    QString help_;
    std::function<void()> action_;
    double opacity_ = 1;
};

}  // namespace ruzovired
