/*
 * Builds the nested layouts of a question card and hands them to a platter that fills the frame.
 * The constructor stacks top rows, header row and body in one column with no spacing, so an unused
 * top adds no height. Cards then fill those layouts through the accessors, and the size methods
 * measure the result at the frame's own width.
 */
#include "halo/cards/shared/HaloQuestionFrame.h"

#include <QtWidgets/QBoxLayout>

#include "halo/cards/shared/HaloFreshLayout.h"
#include "halo/glass/HaloPlatter.h"

namespace ruzovired {

HaloQuestionFrame::HaloQuestionFrame(std::optional<AdaptiveColor> tint,
                                     std::optional<bool> reduceTransparency, QWidget* parent)
    : HaloQuestionFrame(kWidth, std::move(tint), reduceTransparency, parent) {}

HaloQuestionFrame::HaloQuestionFrame(int width, std::optional<AdaptiveColor> tint,
                                     std::optional<bool> reduceTransparency, QWidget* parent)
    : QWidget(parent), width_(width) {
    // The column owns the layouts made below, so the stored pointers stay valid once the platter
    // takes it over.
    auto column = std::make_unique<QWidget>();
    auto* rows = new QVBoxLayout(column.get());
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    top_ = new QVBoxLayout;
    top_->setContentsMargins(0, 0, 0, 0);
    top_->setSpacing(0);
    rows->addLayout(top_);
    auto* headerRow = new QWidget;
    headerRow->setFixedHeight(kHeaderHeight);
    header_ = new QHBoxLayout(headerRow);
    header_->setContentsMargins(14, 0, 12, 0);
    header_->setSpacing(10);
    rows->addWidget(headerRow);
    body_ = new QVBoxLayout;
    body_->setContentsMargins(16, 2, 16, 14);
    body_->setSpacing(12);
    rows->addLayout(body_);

    platter_ =
        new HaloPlatter(std::move(column), HaloPlatter::kCardRadius, std::move(tint), reduceTransparency);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(platter_);
    setFixedWidth(width_);
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The argument is ignored because the width is fixed: a 392 px frame asked about 500 still answers
// for 392.
int HaloQuestionFrame::heightForWidth(int) const {
    return layoutHeightForWidth(*this, width_);
}

QSize HaloQuestionFrame::sizeHint() const {
    return {width_, heightForWidth(width_)};
}

}  // namespace ruzovired
