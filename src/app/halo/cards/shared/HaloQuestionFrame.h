#pragma once

#include <optional>

#include <QtWidgets/QWidget>

#include "library/AdaptiveColor.h"

class QHBoxLayout;
class QVBoxLayout;

namespace ruzovired {

class HaloPlatter;

// The frame the question cards share: a platter of radius 22 around one column 392 px wide (or
// another width a card asks for); at its
// top an optional stretch of rows (`top`), then the header row (44 px high, 14 px before and 12
// after, items 10 apart, vertically centred), then the body (items 12 apart; 2 px above, 16 at the
// sides, 14 below). As tall as its content at that width. Main thread only.
class HaloQuestionFrame : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 392;
    static constexpr int kHeaderHeight = 44;

    explicit HaloQuestionFrame(std::optional<AdaptiveColor> tint = std::nullopt,
                               std::optional<bool> reduceTransparency = std::nullopt,
                               QWidget* parent = nullptr);
    HaloQuestionFrame(int width, std::optional<AdaptiveColor> tint,
                      std::optional<bool> reduceTransparency = std::nullopt, QWidget* parent = nullptr);

    QVBoxLayout* top() const { return top_; }
    QHBoxLayout* header() const { return header_; }
    QVBoxLayout* body() const { return body_; }
    HaloPlatter* platter() const { return platter_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  private:
    int width_ = kWidth;
    HaloPlatter* platter_ = nullptr;
    QVBoxLayout* top_ = nullptr;
    QHBoxLayout* header_ = nullptr;
    QVBoxLayout* body_ = nullptr;
};

}  // namespace ruzovired
