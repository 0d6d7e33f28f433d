#pragma once

#include <QtWidgets/QWidget>

class QBoxLayout;

namespace ruzovired {

// The column of the question cards, 392 px wide: a 44 px header row (14 px before, 12 after, items
// 10 apart and centred) over a body column (2 px above, 16 at the sides, 14 below); the card puts
// its items in both. Its height follows its content at that width. Main thread only.
class HaloQuestionFrame final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 392;
    static constexpr int kHeaderHeight = 44;

    // `bodySpacing`: between the body's items.
    explicit HaloQuestionFrame(int bodySpacing, QWidget* parent = nullptr);

    QBoxLayout& header() const { return *header_; }
    QBoxLayout& body() const { return *body_; }
    // The frame's height at its width.
    int contentHeight() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {kWidth, contentHeight()}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

  private:
    QBoxLayout* header_;
    QBoxLayout* body_;
};

}  // namespace ruzovired
