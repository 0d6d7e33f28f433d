#pragma once

#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include "library/AdaptiveColor.h"

namespace ruzovired {

// A question card's sentence: plain text wrapped at word boundaries onto as many lines as it needs
// (never cut), with extra space between lines, in one font and palette colour; an optional lead
// is set in bold before it. Its height follows its width. The text is its accessible name. Main
// thread only.
class HaloBodyText final : public QWidget {
    Q_OBJECT

  public:
    HaloBodyText(const QFont& font, AdaptiveColor colour, double extraLineSpacing, QWidget* parent = nullptr);

    void setText(const QString& text, const QString& boldLead = QString());
    const QString& text() const { return text_; }
    const QString& boldLead() const { return boldLead_; }
    // The lines the text takes at a width.
    int lineCount(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // Lays the text out at a width; gives its height and, with a painter, draws it.
    double layOut(double width, QPainter* painter) const;

    QString text_;
    QString boldLead_;
    AdaptiveColor colour_;
    double extraLineSpacing_;
};

}  // namespace ruzovired
