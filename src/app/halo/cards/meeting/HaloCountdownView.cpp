/*
 * Shows a countdown that is driven from outside. The constructor lays out the fixed texts once;
 * present() then reads the surface, and setValue() writes the count, the who line and the
 * accessible name into the same widgets. The view keeps no copy of the value, so the last number
 * stays on screen until another one is set.
 */
#include "halo/cards/meeting/HaloCountdownView.h"

#include <QtWidgets/QBoxLayout>

#include "chrome/PaletteLabel.h"
#include "halo/cards/shared/HaloArmedDot.h"
#include "halo/cards/shared/HaloFreshLayout.h"
#include "halo/cards/shared/HaloParagraph.h"
#include "halo/cards/shared/HaloQuestionFrame.h"
#include "halo/cards/shared/HaloWhoLine.h"
#include "halo/chrome/HaloChrome.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

// env_ is declared before whoLine_, so it is already filled when env_.avatars is read.
HaloCountdownView::HaloCountdownView(HaloCardEnvironment environment, QWidget* parent)
    : HaloQuestionCard(std::nullopt, parent),
      env_(std::move(environment)),
      count_(new PaletteLabel(QString(), HaloChrome::countdown(), LibraryPalette::content(), false)),
      whoLine_(new HaloWhoLine(env_.avatars)) {
    frame()->header()->addWidget(new HaloArmedDot, 0, Qt::AlignVCenter);
    frame()->header()->addWidget(new PaletteLabel(QStringLiteral("Starting in"), HaloChrome::title(),
                                                  LibraryPalette::content(), false),
                                 0, Qt::AlignVCenter);
    // The stretch holds the count at the far end of the header, whatever its width.
    frame()->header()->addStretch(1);
    frame()->header()->addWidget(count_, 0, Qt::AlignVCenter);
    auto* paragraph = new HaloParagraph({HaloChrome::disclosure(), LibraryPalette::contentMuted(),
                                         HaloChrome::disclosure(), LibraryPalette::contentMuted(), 4});
    paragraph->setPlainText("Join the call; Halo becomes a small pill once recording starts.");
    frame()->body()->addWidget(paragraph);
    frame()->body()->addWidget(whoLine_);
}

void HaloCountdownView::present(const HaloCardInput& input) {
    if (!input.surface) {
        return;
    }
    // Without a countdown to show, the card keeps its last number instead of clearing.
    if (auto content = HaloCountdownContent::of(*input.surface, env_.calendar)) {
        setValue(std::move(*content));
    }
}

void HaloCountdownView::setValue(HaloCountdownContent content) {
    count_->setText(QString::number(content.remaining));
    whoLine_->setValue({content.workspaceName, content.identity, content.acknowledgedAt, content.calendar,
                        HaloAvatar::Style::accent, 18});
    setAccessibleName(QString::fromStdString(content.accessibilityLabel()));
    // The count can change width, as from 10 to 9, so remembered sizes are dropped before the
    // layout is told to ask again.
    forgetMeasuredSizes(*this);
    updateGeometry();
}

}  // namespace ruzovired
