#pragma once

#include <memory>

#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include "halo/cards/shared/Emphasis.h"
#include "library/AdaptiveColor.h"

class QTextLayout;

namespace ruzovired {

// Body text of a card: plain runs in one font and colour, strong runs in a strong font and colour,
// wrapped at word boundaries onto as many lines as it needs with extra space between lines, and
// always as tall as its text at the width it gets (never cut). Text is laid out as given (no markup
// is read). Main thread only.
class HaloParagraph : public QWidget {
    Q_OBJECT

  public:
    struct Style {
        QFont font;
        AdaptiveColor colour;
        QFont strongFont;
        AdaptiveColor strongColour;
        double lineSpacing = 4;
    };

    explicit HaloParagraph(Style style, QWidget* parent = nullptr);
    ~HaloParagraph() override;

    void setRuns(EmphasisedText runs);
    void setPlainText(const std::string& text) { setRuns({{text, false}}); }
    void setStyle(Style style);
    const EmphasisedText& runs() const { return runs_; }
    const Style& style() const { return style_; }
    std::string plainText() const { return ruzovired::plainText(runs_); }
    // The number of lines at a width.
    int lineCount(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // Lays the text out at a width, colouring the strong runs as the widget draws them.
    std::unique_ptr<QTextLayout> laidOut(double width, double* height) const;

    Style style_;
    EmphasisedText runs_;
};

}  // namespace ruzovired
