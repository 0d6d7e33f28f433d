#pragma once

#include <QtWidgets/QLabel>

#include "library/AdaptiveColor.h"

namespace ruzovired {

// Plain text in one font and one palette colour, resolved for the scheme at each paint (the
// scheme may change while it shows); wraps when asked. Main thread only.
class PaletteLabel final : public QLabel {
    Q_OBJECT

  public:
    PaletteLabel(const QString& text, const QFont& font, AdaptiveColor colour, bool wraps,
                 QWidget* parent = nullptr);

    void setColour(AdaptiveColor colour);
    const AdaptiveColor& colour() const { return colour_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    AdaptiveColor colour_;
};

}  // namespace ruzovired
