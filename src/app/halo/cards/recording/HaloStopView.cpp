#include "halo/cards/recording/HaloStopView.h"

#include <QtWidgets/QBoxLayout>

#include "chrome/KitFonts.h"
#include "halo/cards/HaloAnswerRow.h"
#include "halo/cards/HaloBodyText.h"
#include "halo/cards/HaloQuestionFrame.h"
#include "halo/cards/HaloTextLine.h"
#include "halo/cards/recording/HaloPill.h"
#include "halo/cards/recording/HaloStatusDot.h"
#include "halo/chrome/HaloChrome.h"
#include "halo/glass/HaloPlatter.h"
#include "halo/window/HaloDragToMove.h"
#include "library/LibraryPalette.h"

namespace ruzovired {
namespace {

const QFont& stopCardClockFont() {
    static const QFont font = KitFonts::font(12, KitFonts::Weight::medium, KitFonts::Design::monospaced);
    return font;
}

}  // namespace

HaloStopView::HaloStopView(QWidget* parent) : HaloCard(parent) {
    namespace P = LibraryPalette;
    auto frame = std::make_unique<HaloQuestionFrame>(12);
    frame_ = frame.get();
    QWidget* headerRow = frame_->header().parentWidget();
    statusDot_ = new HaloStatusDot(headerRow);
    riskDot_ = new HaloDot(P::statusRisk(), headerRow);
    headline_ = new HaloTextLine(HaloChrome::title(), P::content(), headerRow);
    timeGroup_ = new QWidget(headerRow);
    auto* group = new QHBoxLayout(timeGroup_);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(4);
    title_ = new HaloTextLine(HaloChrome::meta(), P::contentMuted(), timeGroup_);
    title_->setMaximumTextWidth(kTitleMaxWidth);
    auto* dot = new HaloTextLine(HaloChrome::meta(), P::contentMuted(), timeGroup_);
    dot->setText(QStringLiteral("\u00B7"));
    elapsed_ = new HaloTextLine(stopCardClockFont(), P::contentMuted(), timeGroup_);
    for (QWidget* item :
         {static_cast<QWidget*>(title_), static_cast<QWidget*>(dot), static_cast<QWidget*>(elapsed_)}) {
        group->addWidget(item, 0, Qt::AlignVCenter);
    }
    for (HaloTextLine* fixed : {headline_, dot, elapsed_}) {
        fixed->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    frame_->header().addWidget(statusDot_, 0, Qt::AlignVCenter);
    frame_->header().addWidget(riskDot_, 0, Qt::AlignVCenter);
    frame_->header().addWidget(headline_, 0, Qt::AlignVCenter);
    frame_->header().addStretch(1);
    frame_->header().addWidget(timeGroup_, 0, Qt::AlignVCenter);

    body_ = new HaloBodyText(HaloChrome::disclosure(), P::content(), 4, frame_);
    answerRow_ = new HaloAnswerRow(frame_);
    frame_->body().addWidget(body_);
    frame_->body().addWidget(answerRow_);

    auto platter = std::make_unique<HaloPlatter>(std::move(frame), HaloPlatter::kCardRadius);
    platter_ = platter.get();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(platter.release());

    auto* drag = new HaloDragToMove(
        [this](QPointF at) {
            if (answers_.onDragChanged) {
                answers_.onDragChanged(at);
            }
        },
        [this](QPointF at) {
            if (answers_.onDragEnded) {
                answers_.onDragEnded(at);
            }
        },
        this);
    drag->attach(this);
    setFixedWidth(HaloQuestionFrame::kWidth);
    apply();
}

HaloStopView::~HaloStopView() = default;

void HaloStopView::setValue(const HaloStop& stop, const HaloAnswers& answers) {
    stop_ = stop;
    answers_ = answers;
    apply();
}

void HaloStopView::present(const HaloCardInput& input) {
    HaloStop stop;
    if (const auto* recording = input.surface ? input.surface->get<HaloRecording>() : nullptr) {
        stop.title = recording->title;
        stop.silentChannel = recording->silentChannel;
        stop.degradedReason = recording->degradedReason;
    }
    stop.elapsedSeconds = input.stopElapsedSeconds;
    stop.stage = input.stopStage.value_or(HaloStopStage::ask);
    stop.isCalendarMeeting = input.isCalendarMeeting;
    setValue(stop, input.answers);
}

void HaloStopView::apply() {
    const bool asking = stop_.stage == HaloStopStage::ask;
    statusDot_->setVisible(asking);
    statusDot_->setLook(HaloPill::dotLook(stop_.silentChannel, stop_.degradedReason, stop_.readings, false));
    riskDot_->setVisible(!asking);
    headline_->setText(QString::fromStdString(stop_.headline()));
    timeGroup_->setVisible(asking);
    title_->setText(QString::fromStdString(stop_.title));
    elapsed_->setText(QString::fromStdString(stop_.elapsedText()));
    body_->setText(QString::fromStdString(stop_.body()));
    answerRow_->setAnswers(stop_.answers(answers_));
    platter_->setTint(asking ? std::nullopt : std::optional<AdaptiveColor>(LibraryPalette::statusRisk()));
    setAccessibleName(QString::fromStdString(stop_.spokenLabel()));
    // Nested layouts keep their measured heights until told: the sentence may have changed.
    for (auto* nested : findChildren<QLayout*>()) {
        nested->invalidate();
    }
    updateGeometry();
}

int HaloStopView::heightForWidth(int) const {
    return frame_->contentHeight();
}

QSize HaloStopView::sizeHint() const {
    return {HaloQuestionFrame::kWidth, frame_->contentHeight()};
}

}  // namespace ruzovired
