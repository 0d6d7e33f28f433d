#pragma once

#include <functional>

#include <QtWidgets/QWidget>

#include "halo/cards/meeting/HaloMeetingCardTexts.h"

namespace ruzovired {

// The meeting card's record button: the main half (glyph tile, title, and a green dot with the
// detail) and, after a divider, the chevron half, on one rounded rectangle 40 px high and as wide as
// its text. Each half keeps its own hover flag and takes its own clicks. Main thread only.
class HaloMeetingSplitButton : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kHeight = 40;
    static constexpr int kChevronWidth = 28;
    static constexpr double kRadius = 10;

    explicit HaloMeetingSplitButton(QWidget* parent = nullptr);

    void setPrimary(const HaloMeetingCardTexts::Primary& primary);
    void setActions(std::function<void()> onPrimary, std::function<void()> onChevron);
    const HaloMeetingCardTexts::Primary& primary() const { return primary_; }

    bool isPrimaryHovered() const { return primaryHovered_; }
    bool isChevronHovered() const { return chevronHovered_; }
    // The two halves, in the button's coordinates.
    QRect primaryHalf() const;
    QRect chevronHalf() const;
    // For snapshots and tests: the pointer over a half without a pointer.
    void setHoveredForDisplay(bool primary, bool chevron);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    int primaryWidth() const;
    void followPointer(QPointF at);
    void paintPrimary(QPainter& painter, const QRectF& half);

    HaloMeetingCardTexts::Primary primary_;
    std::function<void()> onPrimary_;
    std::function<void()> onChevron_;
    bool primaryHovered_ = false;
    bool chevronHovered_ = false;
    // The half a press began on: 1 main, 2 chevron.
    int pressed_ = 0;
};

}  // namespace ruzovired
