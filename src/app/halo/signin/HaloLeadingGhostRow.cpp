/*
 * Positions a button and an optional trailing widget by hand, without a layout, by calling place()
 * from the constructor and again on each resize.
 */
#include "halo/signin/HaloLeadingGhostRow.h"

#include <algorithm>

#include "halo/chrome/HaloButton.h"

namespace ruzovired {

HaloLeadingGhostRow::HaloLeadingGhostRow(HaloButton* button, QWidget* trailing, QWidget* parent)
    : QWidget(parent), button_(button), trailing_(trailing) {
    button_->setParent(this);
    if (trailing_)
        trailing_->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    place();
}

QSize HaloLeadingGhostRow::sizeHint() const {
    const QSize button = button_->sizeHint();
    const QSize trailing = trailing_ ? trailing_->sizeHint() : QSize();
    // The padding that hangs out on the left takes no room: a button of 100 with padding 13 and a
    // trailing item of 30 asks for 117.
    return {button.width() - HaloButton::kGhostSidePadding + trailing.width(),
            std::max(button.height(), trailing.height())};
}

void HaloLeadingGhostRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// Both items keep their hinted size and are centred vertically; neither shrinks when the row is
// narrower than its hint.
void HaloLeadingGhostRow::place() {
    const QSize button = button_->sizeHint();
    button_->setGeometry(-HaloButton::kGhostSidePadding, (height() - button.height()) / 2, button.width(),
                         button.height());
    if (trailing_) {
        const QSize trailing = trailing_->sizeHint();
        trailing_->setGeometry(width() - trailing.width(), (height() - trailing.height()) / 2,
                               trailing.width(), trailing.height());
    }
}

}  // namespace ruzovired
