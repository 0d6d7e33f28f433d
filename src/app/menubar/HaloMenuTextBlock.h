#pragma once

#include <memory>

#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>

#include "halo/cards/shared/Emphasis.h"

class QPainter;
class QTextLayout;

namespace ruzovired {

// A plain text measured once at a width, wrapped at word boundaries, with strong stretches set
// bold. Nothing in it is read as markup or mnemonic. Plain text measures and draws as the
// toolkit's labels do; emphasised text keeps its laid-out lines. The menu is built afresh on every
// click with mostly the same texts, so measurements are kept for the process (a bounded number).
// Main thread only (fonts and the kept measurements).
class HaloMenuTextBlock {
  public:
    HaloMenuTextBlock() = default;
    HaloMenuTextBlock(const QString& text, const QFont& font, double width);
    HaloMenuTextBlock(const EmphasisedText& runs, const QFont& font, double width);

    double height() const { return height_; }
    // Draws the lines from the top left corner in the colour.
    void draw(QPainter& painter, QPointF topLeft, const QColor& color) const;

  private:
    std::shared_ptr<const QTextLayout> layout_;
    QString plain_;
    QFont font_;
    double width_ = 0;
    double height_ = 0;
};

}  // namespace ruzovired
