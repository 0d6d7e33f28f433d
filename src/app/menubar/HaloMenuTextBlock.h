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

// A plain text laid out once at a width, wrapped at word boundaries (a word longer than the width
// breaks anywhere), with strong stretches set bold. Nothing in it is read as markup or mnemonic.
// Measuring happens at construction; drawing reuses that layout. Main thread only (fonts).
class HaloMenuTextBlock {
  public:
    HaloMenuTextBlock() = default;
    HaloMenuTextBlock(const QString& text, const QFont& font, double width);
    HaloMenuTextBlock(const EmphasisedText& runs, const QFont& font, double width);

    double height() const { return height_; }
    // Draws the lines from the top left corner in the colour.
    void draw(QPainter& painter, QPointF topLeft, const QColor& color) const;

  private:
    void layOut(double width);

    // Emphasised text keeps its laid-out lines; plain text is drawn from these.
    std::shared_ptr<QTextLayout> layout_;
    QString plain_;
    QFont font_;
    double width_ = 0;
    double height_ = 0;
};

}  // namespace ruzovired
