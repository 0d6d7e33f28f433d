#pragma once

#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include "library/AdaptiveColor.h"

namespace ruzovired {

// One named kit symbol drawn in a palette colour in a square of a given side; decorative, so hidden
// from assistive technology. Main thread only.
class HaloSymbolGlyph : public QWidget {
    Q_OBJECT

  public:
    HaloSymbolGlyph(QString symbol, AdaptiveColor colour, int side, QWidget* parent = nullptr);

    void setSymbol(QString symbol, AdaptiveColor colour);
    const QString& symbol() const { return symbol_; }
    const AdaptiveColor& colour() const { return colour_; }
    QSize sizeHint() const override { return {side_, side_}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString symbol_;
    AdaptiveColor colour_;
    int side_;
};

}  // namespace ruzovired
