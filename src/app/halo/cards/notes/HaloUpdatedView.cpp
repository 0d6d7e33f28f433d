#include "halo/cards/notes/HaloUpdatedView.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include "chrome/KitFonts.h"
#include "halo/cards/HaloBodyText.h"
#include "halo/cards/HaloQuestionFrame.h"
#include "halo/cards/HaloTextLine.h"
#include "halo/cards/notes/HaloUpdatedHairline.h"
#include "halo/cards/notes/HaloUpdatedText.h"
#include "halo/chrome/HaloChrome.h"
#include "halo/glass/HaloPlatter.h"
#include "library/LibraryPalette.h"
#include "menubar/OrvikMark.h"

namespace ruzovired {
namespace {

constexpr int kUpdatedRowHeight = 44;

// The brand mark, 15 × 15 in a 16 × 16 frame, in the content colour. Decorative.
class HaloUpdatedGlyph final : public QWidget {
  public:
    explicit HaloUpdatedGlyph(QWidget* parent) : QWidget(parent) {
        setFixedSize(16, 16);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(OrvikMark::path(OrvikMark::Crop::menuBar, QRectF(0.5, 0.5, 15, 15)),
                         LibraryPalette::content().resolved(this));
    }
};

// A line's bullet: a 5 px accent dot, 2 px in and 6 px down, in a 14 px column. Decorative.
class HaloUpdatedBulletDot final : public QWidget {
  public:
    explicit HaloUpdatedBulletDot(QWidget* parent) : QWidget(parent) {
        setFixedWidth(14);
        setMinimumHeight(11);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(LibraryPalette::accent().resolved(this));
        painter.drawEllipse(QRectF(2, 6, 5, 5));
    }
};

const QFont& updatedWhatsNewFont() {
    static const QFont font = KitFonts::font(11.5, KitFonts::Weight::semibold);
    return font;
}

}  // namespace

HaloUpdatedView::HaloUpdatedView(std::shared_ptr<HaloDelayScheduler> frames, QWidget* parent)
    : HaloCard(parent) {
    namespace P = LibraryPalette;
    auto row = std::make_unique<QWidget>();
    row->setFixedHeight(kUpdatedRowHeight);
    auto* rowLayout = new QHBoxLayout(row.get());
    rowLayout->setContentsMargins(14, 0, 14, 0);
    rowLayout->setSpacing(10);
    rowLayout->addWidget(new HaloUpdatedGlyph(row.get()), 0, Qt::AlignVCenter);
    rowHeadline_ = new HaloTextLine(HaloChrome::title(), P::content(), row.get());
    rowLayout->addWidget(rowHeadline_, 0, Qt::AlignVCenter);
    row_ = new HaloPlatter(std::move(row), HaloPlatter::kCardRadius);

    auto frame = std::make_unique<HaloQuestionFrame>(6);
    frame_ = frame.get();
    QWidget* header = frame_->header().parentWidget();
    frame_->header().addWidget(new HaloUpdatedGlyph(header), 0, Qt::AlignVCenter);
    cardHeadline_ = new HaloTextLine(HaloChrome::title(), P::content(), header);
    cardHeadline_->setMaximumTextWidth(HaloQuestionFrame::kWidth);
    frame_->header().addWidget(cardHeadline_, 1, Qt::AlignVCenter);
    auto* whatsNew = new HaloTextLine(updatedWhatsNewFont(), P::contentMuted(), frame_);
    whatsNew->setText(QStringLiteral("What\u2019s new"));
    frame_->body().addWidget(whatsNew);
    bulletList_ = new QWidget(frame_);
    auto* bullets = new QVBoxLayout(bulletList_);
    bullets->setContentsMargins(0, 0, 0, 0);
    bullets->setSpacing(5);
    frame_->body().addWidget(bulletList_);
    card_ = new HaloPlatter(std::move(frame), HaloPlatter::kCardRadius);
    hairline_ = new HaloUpdatedHairline(frame_, std::move(frames));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->addWidget(row_);
    outer->addWidget(card_);
    setValue({});
}

HaloUpdatedView::~HaloUpdatedView() = default;

bool HaloUpdatedView::showsCard() const {
    return HaloUpdatedText::showsCard(value_.note);
}

void HaloUpdatedView::setValue(Value value) {
    const bool linesChange = value.note.lines != value_.note.lines || bullets_.empty();
    value_ = std::move(value);
    const QString headline = QString::fromStdString(HaloUpdatedText::headline(value_.note.version));
    rowHeadline_->setText(headline);
    cardHeadline_->setText(headline);
    if (linesChange) {
        rebuildBullets();
    }
    hairline_->setRemaining(value_.remaining);
    row_->setVisible(!showsCard());
    card_->setVisible(showsCard());
    setAccessibleName(QString::fromStdString(HaloUpdatedText::accessibilityLabel(value_.note)));
    layout()->invalidate();
    updateGeometry();
}

void HaloUpdatedView::present(const HaloCardInput& input) {
    Value value;
    if (const auto* note = input.surface ? input.surface->get<HaloUpdatedNote>() : nullptr) {
        value.note = *note;
    }
    value.remaining = input.answers.updatedRemaining;
    value.onHover = input.answers.onUpdatedHover;
    setValue(std::move(value));
}

void HaloUpdatedView::rebuildBullets() {
    auto* list = bulletList_->layout();
    while (QLayoutItem* item = list->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    bullets_.clear();
    for (const auto& line : value_.note.lines) {
        auto* bullet = new QWidget(bulletList_);
        auto* bulletLayout = new QHBoxLayout(bullet);
        bulletLayout->setContentsMargins(0, 0, 0, 0);
        bulletLayout->setSpacing(0);
        bulletLayout->addWidget(new HaloUpdatedBulletDot(bullet), 0, Qt::AlignTop);
        auto* text = new HaloBodyText(HaloChrome::item(), LibraryPalette::content(), 2, bullet);
        text->setText(QString::fromStdString(line));
        bulletLayout->addWidget(text, 1);
        list->addWidget(bullet);
        bullets_.push_back(text);
    }
}

QSize HaloUpdatedView::sizeHint() const {
    if (showsCard()) {
        return {HaloQuestionFrame::kWidth, frame_->contentHeight()};
    }
    return row_->sizeHint();
}

void HaloUpdatedView::enterEvent(QEnterEvent* event) {
    if (showsCard() && value_.onHover) {
        value_.onHover(true);
    }
    HaloCard::enterEvent(event);
}

void HaloUpdatedView::leaveEvent(QEvent* event) {
    if (showsCard() && value_.onHover) {
        value_.onHover(false);
    }
    HaloCard::leaveEvent(event);
}

}  // namespace ruzovired
