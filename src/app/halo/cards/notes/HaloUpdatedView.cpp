/*
 * Holds both layouts of the update note, a one-line row and a card with bullets and a time bar,
 * and shows one of them at a time. present() collects the note and its hooks into a value, and
 * setValue() stores it, fills both headlines, rebuilds the bullets if the lines differ, and
 * switches the visible layout. Visibility, size and hover reports all ask showsCard(), which reads
 * the stored value, so value_ has to be replaced before any of them is consulted.
 */
#include "halo/cards/notes/HaloUpdatedView.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include "chrome/KitFonts.h"
#include "halo/cards/notes/HaloUpdatedHairline.h"
#include "halo/cards/notes/HaloUpdatedText.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/cards/shared/HaloFreshLayout.h"
#include "halo/cards/shared/HaloParagraph.h"
#include "halo/cards/shared/HaloQuestionFrame.h"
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
        // The half-pixel inset centres the mark: 0.5 + 15 + 0.5 fills the 16 px frame.
        painter.fillPath(OrvikMark::path(OrvikMark::Crop::menuBar, QRectF(0.5, 0.5, 15, 15)),
                         LibraryPalette::content().resolved(this));
    }
};

// A line's bullet: a 5 px accent dot, 2 px in and 6 px down, in a 14 px column. Decorative.
class HaloUpdatedBulletDot final : public QWidget {
  public:
    explicit HaloUpdatedBulletDot(QWidget* parent) : QWidget(parent) {
        setFixedWidth(14);
        // The dot ends at 6 + 5 = 11 px, so a lower widget would cut it off.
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
    rowHeadline_ = new HaloElidedLabel(HaloChrome::title(), P::content(), Qt::ElideRight, row.get());
    // In the row the headline keeps its natural width and sets the row's length. In the card it
    // has stretch 1 instead and takes what the header leaves over.
    rowHeadline_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    rowLayout->addWidget(rowHeadline_, 0, Qt::AlignVCenter);
    row_ = new HaloPlatter(std::move(row), HaloPlatter::kCardRadius);

    card_ = new HaloQuestionFrame();
    QHBoxLayout* header = card_->header();
    header->addWidget(new HaloUpdatedGlyph(header->parentWidget()), 0, Qt::AlignVCenter);
    cardHeadline_ =
        new HaloElidedLabel(HaloChrome::title(), P::content(), Qt::ElideRight, header->parentWidget());
    header->addWidget(cardHeadline_, 1, Qt::AlignVCenter);
    card_->body()->setSpacing(6);
    auto* whatsNew = new HaloElidedLabel(updatedWhatsNewFont(), P::contentMuted());
    whatsNew->setText(QStringLiteral("What\u2019s new"));
    card_->body()->addWidget(whatsNew);
    bulletList_ = new QWidget();
    auto* bullets = new QVBoxLayout(bulletList_);
    bullets->setContentsMargins(0, 0, 0, 0);
    bullets->setSpacing(5);
    card_->body()->addWidget(bulletList_);
    // Parented to the platter and added to no layout here, so it takes no room among the card's
    // contents.
    hairline_ = new HaloUpdatedHairline(card_->platter(), std::move(frames));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The view is held to its layout's hint. A hidden widget takes no space in a layout, so the
    // size is that of the row or the card alone.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->addWidget(row_);
    outer->addWidget(card_);
    // Sends a first value through the usual path; without it neither layout would be hidden until
    // a caller set something.
    setValue({});
}

HaloUpdatedView::~HaloUpdatedView() = default;

bool HaloUpdatedView::showsCard() const {
    return HaloUpdatedText::showsCard(value_.note);
}

void HaloUpdatedView::setValue(Value value) {
    // Has to be compared before value_ is overwritten. When only the hooks or the version differ,
    // the existing paragraphs stay; an empty list is always rebuilt, which costs next to nothing.
    const bool linesChange = value.note.lines != value_.note.lines || bullets_.empty();
    value_ = std::move(value);
    const QString headline = QString::fromStdString(HaloUpdatedText::headline(value_.note.version));
    rowHeadline_->setText(headline);
    cardHeadline_->setText(headline);
    if (linesChange) {
        rebuildBullets();
    }
    // This also reads the new callback at once, so the bar is right before its next frame. An
    // empty callback draws it full.
    hairline_->setRemaining(value_.remaining);
    row_->setVisible(!showsCard());
    card_->setVisible(showsCard());
    setAccessibleName(QString::fromStdString(HaloUpdatedText::accessibilityLabel(value_.note)));
    // Each level keeps the measured height of the one inside it until that one says it changed:
    // the lines may have changed their height.
    for (QWidget* level = bulletList_; level && level != this; level = level->parentWidget()) {
        level->updateGeometry();
    }
    forgetMeasuredSizes(*this);
    updateGeometry();
}

void HaloUpdatedView::present(const HaloCardInput& input) {
    Value value;
    // Without an update note in the surface a default note is shown, so nothing of the previous
    // one remains.
    if (const auto* note = input.surface ? input.surface->get<HaloUpdatedNote>() : nullptr) {
        value.note = *note;
    }
    value.remaining = input.answers.updatedRemaining;
    value.onHover = input.answers.onUpdatedHover;
    setValue(std::move(value));
}

void HaloUpdatedView::rebuildBullets() {
    auto* list = bulletList_->layout();
    // takeAt() hands over the layout item, which is deleted here, but the item does not own its
    // widget, so that is released separately.
    while (QLayoutItem* item = list->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater() waits for the event loop. Until then the old bullet is still a child
            // of the list, and unless hidden it would be drawn among the new ones.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Cleared along with the widgets, so no pointer to a paragraph awaiting deletion is kept.
    bullets_.clear();
    for (const auto& line : value_.note.lines) {
        auto* bullet = new QWidget(bulletList_);
        auto* bulletLayout = new QHBoxLayout(bullet);
        bulletLayout->setContentsMargins(0, 0, 0, 0);
        bulletLayout->setSpacing(0);
        // Aligned to the top, so in a line that wraps the dot stays beside the first row of text.
        bulletLayout->addWidget(new HaloUpdatedBulletDot(bullet), 0, Qt::AlignTop);
        auto* text = new HaloParagraph(
            {HaloChrome::item(), LibraryPalette::content(), HaloChrome::item(), LibraryPalette::content(), 2},
            bullet);
        text->setPlainText(line);
        bulletLayout->addWidget(text, 1);
        list->addWidget(bullet);
        // Paragraphs are kept in the order of the note's lines, one for each.
        bullets_.push_back(text);
    }
}

QSize HaloUpdatedView::sizeHint() const {
    // Asks the visible layout directly, so the hidden one's size has no influence.
    if (showsCard()) {
        return card_->sizeHint();
    }
    return row_->sizeHint();
}

void HaloUpdatedView::enterEvent(QEnterEvent* event) {
    // The one-line row reports no hover. The hook is optional and is tested first, since calling
    // an empty std::function throws.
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
