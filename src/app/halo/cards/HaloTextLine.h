#pragma once

#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include "library/AdaptiveColor.h"

namespace ruzovired {

// One line of plain text in one font and palette colour: as wide as the text up to `maximumWidth`,
// cut with an ellipsis where the line is narrower than the text (at the end, or in the middle), and
// drawn at an opacity of its own (0 keeps its place and draws nothing). The text is its
// accessible name. Main thread only.
class HaloTextLine : public QWidget {
    Q_OBJECT

  public:
    HaloTextLine(const QFont& font, AdaptiveColor colour, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setColour(const AdaptiveColor& colour);
    void setOpacity(double opacity);
    void setElideMode(Qt::TextElideMode mode);
    void setMaximumTextWidth(int width);
    void setMinimumTextWidth(int width);

    const QString& text() const { return text_; }
    const AdaptiveColor& colour() const { return colour_; }
    double opacity() const { return opacity_; }
    // What the line draws at its present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    AdaptiveColor colour_;
    double opacity_ = 1;
    Qt::TextElideMode elide_ = Qt::ElideRight;
    int maximumTextWidth_ = QWIDGETSIZE_MAX;
    int minimumTextWidth_ = 0;
};

}  // namespace ruzovired
