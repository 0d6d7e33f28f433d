/*
 * Builds the receipt row once and afterwards changes just what depends on the saved flag.
 * present() takes that flag from the controller's input, and setValue() turns it into the title
 * and the accessible name. The second line reads the same either way, so the constructor sets it.
 */
#include "halo/cards/recording/HaloSentView.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include "halo/cards/recording/HaloSentReceipt.h"
#include "halo/cards/shared/HaloDot.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/chrome/HaloChrome.h"
#include "halo/glass/HaloPlatter.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

HaloSentView::HaloSentView(QWidget* parent) : HaloCard(parent) {
    namespace P = LibraryPalette;
    auto row = std::make_unique<QWidget>();
    row->setFixedHeight(kHeight);
    auto* layout = new QHBoxLayout(row.get());
    layout->setContentsMargins(14, 0, 14, 0);
    layout->setSpacing(10);
    auto* dot = new HaloDot(P::contentFaint(), row.get());
    dot->setFixedSize(HaloDot::kDiameter, HaloDot::kDiameter);
    title_ = new HaloElidedLabel(HaloChrome::title(), P::content(), Qt::ElideRight, row.get());
    second_ = new HaloElidedLabel(HaloChrome::meta(), P::contentMuted(), Qt::ElideRight, row.get());
    second_->setText(QString::fromStdString(HaloSentReceipt::secondLine()));
    for (QWidget* item :
         {static_cast<QWidget*>(dot), static_cast<QWidget*>(title_), static_cast<QWidget*>(second_)}) {
        layout->addWidget(item, 0, Qt::AlignVCenter);
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Holds the card at its layout's size hint, so it grows and shrinks with the title.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // The platter takes over the row, which is empty here after the move; everything that needs
    // row.get() has to come before.
    outer->addWidget(new HaloPlatter(std::move(row), HaloPlatter::kCardRadius));
    // Gives the card a title and an accessible name before the first present().
    setValue(false);
}

void HaloSentView::setValue(bool saved) {
    saved_ = saved;
    title_->setText(QString::fromStdString(HaloSentReceipt::title(saved)));
    setAccessibleName(QString::fromStdString(HaloSentReceipt::accessibilityLabel(saved)));
    updateGeometry();
}

void HaloSentView::present(const HaloCardInput& input) {
    setValue(input.savedReceipt);
}

}  // namespace ruzovired
