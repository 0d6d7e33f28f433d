#pragma once

#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include "library/AdaptiveColor.h"

namespace ruzovired {

// One line of plain text in one font and palette colour, cut with an ellipsis (at the end or in the
// middle) when the layout gives it less than its natural width. Never wraps; never interprets the
// text. Main thread only.
class HaloElidedLabel : public QWidget {
    Q_OBJECT

  public:
    HaloElidedLabel(QFont font, AdaptiveColor colour, Qt::TextElideMode elide = Qt::ElideRight,
                    QWidget* parent = nullptr);

    void setText(const QString& text);
    void setColour(AdaptiveColor colour);
    void setLabelFont(const QFont& font);
    const QString& text() const { return text_; }
    const AdaptiveColor& colour() const { return colour_; }
    Qt::TextElideMode elideMode() const { return elide_; }
    // What shows at the present width.
    QString displayedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    AdaptiveColor colour_;
    Qt::TextElideMode elide_;
};

}  // namespace ruzovired
