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

HaloCountdownView::HaloCountdownView(HaloCardEnvironment environment, QWidget* parent)
    : HaloCard(parent),
      env_(std::move(environment)),
      frame_(new HaloQuestionFrame),
      count_(new PaletteLabel(QString(), HaloChrome::countdown(), LibraryPalette::content(), false)),
      whoLine_(new HaloWhoLine(env_.avatars)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame_);
    frame_->header()->addWidget(new HaloArmedDot, 0, Qt::AlignVCenter);
    frame_->header()->addWidget(new PaletteLabel(QStringLiteral("Starting in"), HaloChrome::title(),
                                                 LibraryPalette::content(), false),
                                0, Qt::AlignVCenter);
    frame_->header()->addStretch(1);
    frame_->header()->addWidget(count_, 0, Qt::AlignVCenter);
    auto* paragraph = new HaloParagraph({HaloChrome::disclosure(), LibraryPalette::contentMuted(),
                                         HaloChrome::disclosure(), LibraryPalette::contentMuted(), 4});
    paragraph->setPlainText("Join the call; Halo becomes a small pill once recording starts.");
    frame_->body()->addWidget(paragraph);
    frame_->body()->addWidget(whoLine_);
}

void HaloCountdownView::present(const HaloCardInput& input) {
    if (!input.surface) {
        return;
    }
    if (auto content = HaloCountdownContent::of(*input.surface, env_.calendar)) {
        setValue(std::move(*content));
    }
}

void HaloCountdownView::setValue(HaloCountdownContent content) {
    count_->setText(QString::number(content.remaining));
    whoLine_->setValue({content.workspaceName, content.identity, content.acknowledgedAt, content.calendar,
                        HaloAvatar::Style::accent, 18});
    setAccessibleName(QString::fromStdString(content.accessibilityLabel()));
    updateGeometry();
}

int HaloCountdownView::heightForWidth(int) const {
    return freshHeightForWidth(*this, HaloQuestionFrame::kWidth);
}

QSize HaloCountdownView::sizeHint() const {
    return {HaloQuestionFrame::kWidth, heightForWidth(HaloQuestionFrame::kWidth)};
}

}  // namespace ruzovired
