/*
 * Builds the widgets of one row once and afterwards only changes their texts, visibility and
 * places. The constructor makes the leading, text and trailing parts and then calls `present`,
 * which stores the inputs, derives the look and lets the apply methods carry it out. Clicks travel
 * the other way, from the buttons through `call` to the callbacks. Hover is kept beside the look
 * because it changes without a new `present`; it decides the background and whether the trailing
 * glyph buttons are revealed.
 */
#include "library/rows/LibraryRowView.h"

#include <algorithm>

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>

#include "chrome/KitFonts.h"
#include "chrome/PaletteLabel.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "library/LibraryButton.h"
#include "library/LibraryPalette.h"
#include "library/rows/LibraryPlayButton.h"
#include "library/rows/LibraryRowGlyphButton.h"
#include "library/rows/LibraryStatusChip.h"
#include "library/rows/LibraryUnreadableMarker.h"

namespace ruzovired {

namespace {

constexpr int kRowSpacing = 12;
constexpr int kRowSideInset = 15;
constexpr int kRowVerticalInset = 10;
constexpr int kRowTextSpacing = 3;
constexpr int kRowLineSpacing = 6;
constexpr int kRowActionsExtraTop = 4;
constexpr int kRowMinimumGap = 8;
constexpr int kRowReasonLines = 2;
constexpr double kRowCheckedTint = 0.14;

// The position here is also the index into `actionButtons_`, and the click connections in
// `buildTextColumn` use those indexes as plain numbers. A change of order or length must be made
// in all three places. This order, not that of `look_.actions`, is the order on screen.
constexpr std::array kRowActionOrder{LibraryStuckRowAction::retry, LibraryStuckRowAction::retrying,
                                     LibraryStuckRowAction::export_, LibraryStuckRowAction::delete_};

QString rowText(std::string_view text) {
    // The length is passed along because a string_view need not end in a null.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A tooltip always shows its text as written: escaped, then marked as rich text.
QString plainTooltip(const std::string& text) {
    // Empty text must stay an empty string, which Qt takes as no tooltip; once wrapped it would no
    // longer be empty.
    if (text.empty()) {
        return {};
    }
    // Qt guesses whether a tooltip is rich text. The wrapper settles the guess, and the escaping
    // keeps any markup in a recording's text from being interpreted.
    return QStringLiteral("<qt>") + rowText(text).toHtmlEscaped() + QStringLiteral("</qt>");
}

}  // namespace

LibraryRowView::LibraryRowView(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
    setAttribute(Qt::WA_Hover);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(kRowSideInset, kRowVerticalInset, kRowSideInset, kRowVerticalInset);
    line->setSpacing(kRowSpacing);
    buildLeading(line);
    buildTextColumn(line);
    buildTrailing(line);
    // Comes last because `present` uses every widget built above. It gives each part a definite
    // state from the default inputs before the list supplies a row.
    present(inputs_);
}

// The four leading widgets lie on top of each other in one fixed box without a layout, and
// `applyLeading` shows one of them. As the box never changes size, a switch between them does not
// move the texts.
void LibraryRowView::buildLeading(QHBoxLayout* line) {
    leading_ = new QWidget(this);
    const int side = static_cast<int>(LibraryRowLook::kLeadingSide);
    leading_->setFixedSize(side, side);
    emptySquare_ = new QWidget(leading_);
    emptySquare_->setFixedSize(side, side);
    checkbox_ = new LibraryRowGlyphButton(LibraryRowGlyphButton::Kind::checkbox, leading_);
    play_ = new LibraryPlayButton(leading_);
    marker_ = new LibraryUnreadableMarker(leading_);
    connect(checkbox_, &QAbstractButton::clicked, this, [this] { call(callbacks_.onToggle); });
    // One connection serves both play and stop: `look_` is read at the moment of the click, so it
    // follows the latest `present`.
    connect(play_, &QAbstractButton::clicked, this, [this] {
        call(look_.leading == LibraryRowLook::Leading::stop ? callbacks_.onStop : callbacks_.onPlay);
    });
    line->addWidget(leading_);
}

void LibraryRowView::buildTextColumn(QHBoxLayout* line) {
    namespace P = LibraryPalette;
    const QFont small = KitFonts::font(11.76);
    textColumn_ = new QWidget(this);
    // Ignoring the width hint keeps a long title from widening the row. The column takes the width
    // that is left over, and the elided labels cut their text to it.
    textColumn_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(textColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kRowTextSpacing);
    title_ = new HaloElidedLabel(KitFonts::font(13.04, KitFonts::Weight::medium), P::content(),
                                 Qt::ElideRight, textColumn_);
    titleLine_ = new QHBoxLayout;
    // 8 + 12 = 20 points, which count only while `applyAlignment` has the trailing items on this
    // line.
    titleLine_->setSpacing(kRowMinimumGap + kRowSpacing);
    titleLine_->addWidget(title_, 1);
    column->addLayout(titleLine_);
    auto* second = new QHBoxLayout;
    second->setSpacing(kRowLineSpacing);
    // Cut before the chip is.
    subtitle_ = new HaloElidedLabel(small, P::contentFaint(), Qt::ElideRight, textColumn_);
    chip_ = new LibraryStatusChip(textColumn_);
    second->addWidget(subtitle_, 0, Qt::AlignVCenter);
    second->addWidget(chip_, 0, Qt::AlignVCenter);
    // Takes up the spare width, so the chip stays right behind the subtitle.
    second->addStretch(1);
    column->addLayout(second);
    reason_ = new PaletteLabel(QString(), small, P::contentMuted(), true, textColumn_);
    // Caps the wrapped reason at two lines: with a line spacing of 15 the label grows to 30 at
    // most. The chip's tooltip carries the full text.
    reason_->setMaximumHeight(QFontMetrics(small).lineSpacing() * kRowReasonLines);
    column->addWidget(reason_);
    actionLine_ = new QWidget(textColumn_);
    auto* actions = new QHBoxLayout(actionLine_);
    actions->setContentsMargins(0, kRowActionsExtraTop, 0, 0);
    actions->setSpacing(kRowLineSpacing);
    // One button is made for every action and then shown or hidden. The title is left empty here
    // because it only affects the accessible name, which `applyActions` sets for each row; the
    // text, kind and enabled state depend on the action alone.
    for (std::size_t index = 0; index < kRowActionOrder.size(); ++index) {
        const auto look = LibraryStuckRowButton::of(kRowActionOrder[index], {});
        auto* button = new LibraryButton(rowText(look.title), LibraryButtonStyle{look.kind}, actionLine_);
        button->setEnabled(look.enabled);
        actionButtons_[index] = button;
        actions->addWidget(button);
    }
    actions->addStretch(1);
    connect(actionButtons_[0], &QAbstractButton::clicked, this, [this] { call(callbacks_.onRetryUpload); });
    // The retrying button shares the retry callback but is built disabled, so it emits no click.
    connect(actionButtons_[1], &QAbstractButton::clicked, this, [this] { call(callbacks_.onRetryUpload); });
    connect(actionButtons_[2], &QAbstractButton::clicked, this, [this] { call(callbacks_.onExport); });
    connect(actionButtons_[3], &QAbstractButton::clicked, this, [this] { call(callbacks_.onDelete); });
    column->addWidget(actionLine_);
    line->addWidget(textColumn_, 1);
}

// The trailing items sit in a widget of their own inside the slot, so that `applyAlignment` can
// move them to the title line as one piece and leave the slot behind.
void LibraryRowView::buildTrailing(QHBoxLayout* line) {
    trailingSlot_ = new QWidget(this);
    auto* slot = new QHBoxLayout(trailingSlot_);
    // At least 8 points more than the row's spacing between the texts and the size.
    slot->setContentsMargins(kRowMinimumGap + kRowSpacing, 0, 0, 0);
    trailing_ = new QWidget(trailingSlot_);
    trailingColumn_ = new QVBoxLayout(trailing_);
    trailingColumn_->setContentsMargins(0, 0, 0, 0);
    auto* items = new QHBoxLayout;
    items->setSpacing(kRowSpacing);
    size_ = new PaletteLabel(QString(), KitFonts::monospacedDigits(11.76), LibraryPalette::contentMuted(),
                             false, trailing_);
    transcript_ = new LibraryRowGlyphButton(LibraryRowGlyphButton::Kind::transcript, trailing_);
    trash_ = new LibraryRowGlyphButton(LibraryRowGlyphButton::Kind::trash, trailing_);
    // Every row keeps both buttons' places, shown or not, so the sizes line up in one column.
    for (QWidget* glyph : {static_cast<QWidget*>(transcript_), static_cast<QWidget*>(trash_)}) {
        QSizePolicy policy = glyph->sizePolicy();
        // Must be set before the first `present` hides a button, or the sizes would shift from row
        // to row.
        policy.setRetainSizeWhenHidden(true);
        glyph->setSizePolicy(policy);
    }
    connect(transcript_, &QAbstractButton::clicked, this, [this] { call(callbacks_.onDeleteTranscript); });
    connect(trash_, &QAbstractButton::clicked, this, [this] { call(callbacks_.onDelete); });
    items->addWidget(size_, 0, Qt::AlignVCenter);
    items->addWidget(transcript_, 0, Qt::AlignVCenter);
    items->addWidget(trash_, 0, Qt::AlignVCenter);
    trailingColumn_->addLayout(items);
    slot->addWidget(trailing_);
    line->addWidget(trailingSlot_);
}

// The inputs and the look are stored first because the apply methods read the members, not the
// argument. The constructor passes `inputs_` itself, so that assignment then changes nothing.
void LibraryRowView::present(const LibraryRowLook::Inputs& inputs) {
    inputs_ = inputs;
    look_ = LibraryRowLook::of(inputs);
    const auto& row = inputs_.row;
    title_->setText(rowText(row.title));
    subtitle_->setText(rowText(row.subtitle));
    subtitle_->setVisible(!row.subtitle.empty());
    // Status and text go separately: the status sets the tone, the text is the one the look chose.
    chip_->setStatus(row.status, look_.chipText);
    chip_->setToolTip(plainTooltip(look_.chipTooltip));
    reason_->setText(rowText(row.reason.value_or(std::string())));
    reason_->setVisible(look_.showsReason);
    size_->setText(rowText(row.sizeText));
    transcript_->setVisible(look_.showsTranscriptDelete);
    transcript_->setAccessibleName(rowText("Delete transcript of " + row.title));
    trash_->setVisible(look_.showsTrash);
    trash_->setAccessibleName(rowText("Delete " + row.title));
    applyLeading();
    applyActions();
    applyAlignment();
    // Applies the kept hover state again. In the constructor's call this is what hides the glyph
    // buttons, which start out revealed.
    setHovering(hovering_);
    update();
}

// Leaves exactly one leading widget visible. There are five looks for four widgets, since play and
// stop share one button and differ in its symbol.
void LibraryRowView::applyLeading() {
    using Leading = LibraryRowLook::Leading;
    emptySquare_->setVisible(look_.leading == Leading::emptySquare);
    checkbox_->setVisible(look_.leading == Leading::checkbox);
    checkbox_->setChecked(look_.isChecked);
    marker_->setVisible(look_.leading == Leading::unreadableMarker);
    const bool playing = look_.leading == Leading::stop;
    play_->setVisible(look_.leading == Leading::play || playing);
    play_->setSymbol(playing ? QStringLiteral("stop.fill") : QStringLiteral("play.fill"));
    // Both buttons get the same name, as at most one of them is visible. It is empty for the empty
    // square and the unreadable marker.
    const auto name = rowText(look_.leadingAccessibleName(inputs_.row.title));
    checkbox_->setAccessibleName(name);
    play_->setAccessibleName(name);
}

// Shows the buttons whose action is in the look. With export and delete in the look, indexes 2 and
// 3 are shown and 0 and 1 hidden.
void LibraryRowView::applyActions() {
    for (std::size_t index = 0; index < kRowActionOrder.size(); ++index) {
        const auto action = kRowActionOrder[index];
        const bool shown =
            std::find(look_.actions.begin(), look_.actions.end(), action) != look_.actions.end();
        actionButtons_[index]->setVisible(shown);
        actionButtons_[index]->setAccessibleName(
            rowText(LibraryStuckRowButton::of(action, inputs_.row.title).accessibleName));
    }
    // Hiding the whole line also gives back its top margin and the column's spacing.
    actionLine_->setVisible(!look_.actions.empty());
}

// Aligns the three parts of the row and moves the trailing items between their slot and the title
// line. Calling it again with the same look moves nothing.
void LibraryRowView::applyAlignment() {
    const Qt::Alignment alignment = look_.alignsTop ? Qt::AlignTop : Qt::AlignVCenter;
    // The cast holds because the constructor installs a QHBoxLayout as the row's layout.
    auto* line = static_cast<QBoxLayout*>(layout());
    line->setAlignment(leading_, alignment);
    line->setAlignment(textColumn_, alignment);
    line->setAlignment(trailingSlot_, alignment);
    // Beside the title the trailing items leave the subtitle, reason and actions the whole width.
    const bool besideTitle = titleLine_->indexOf(trailing_) >= 0;
    if (look_.alignsTop && !besideTitle) {
        // The items leave one layout before joining the other, so two layouts never manage them at
        // once.
        trailingSlot_->layout()->removeWidget(trailing_);
        titleLine_->addWidget(trailing_, 0, Qt::AlignVCenter);
    } else if (!look_.alignsTop && besideTitle) {
        titleLine_->removeWidget(trailing_);
        trailingSlot_->layout()->addWidget(trailing_);
    }
    // Moving between layouts gives it a new parent, which hides it until shown again.
    trailing_->show();
    // An empty slot would still take its 20-point margin and the row's 12-point spacing, 32 points
    // that belong to the texts here.
    trailingSlot_->setVisible(!look_.alignsTop);
}

// Asks `isHidden` rather than `isVisible`, so the answer is right even while the row itself is not
// on screen.
QWidget* LibraryRowView::leadingControl() const {
    for (QWidget* candidate : {emptySquare_, static_cast<QWidget*>(checkbox_), static_cast<QWidget*>(play_),
                               static_cast<QWidget*>(marker_)}) {
        if (!candidate->isHidden()) {
            return candidate;
        }
    }
    return nullptr;
}

std::vector<LibraryButton*> LibraryRowView::visibleActionButtons() const {
    std::vector<LibraryButton*> shown;
    if (actionLine_->isHidden()) {
        return shown;
    }
    for (auto* button : actionButtons_) {
        if (!button->isHidden()) {
            shown.push_back(button);
        }
    }
    return shown;
}

QString LibraryRowView::reasonText() const {
    return reason_->isHidden() ? QString() : reason_->text();
}

QString LibraryRowView::shownSubtitle() const {
    return subtitle_->isHidden() ? QString() : subtitle_->displayedText();
}

// The whole subtitle, even when the row draws it cut.
QString LibraryRowView::subtitleText() const {
    return subtitle_->isHidden() ? QString() : subtitle_->text();
}

void LibraryRowView::setHoveringForDisplay(bool hovering) {
    setHovering(hovering);
}

// Every change of hover goes through here, so the glyph buttons and the background stay in step.
void LibraryRowView::setHovering(bool hovering) {
    hovering_ = hovering;
    transcript_->setRevealed(hovering);
    trash_->setRevealed(hovering);
    update();
}

void LibraryRowView::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

void LibraryRowView::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

// The background goes first and the hairline last, or the tint would cover the line.
void LibraryRowView::paintEvent(QPaintEvent* /*event*/) {
    namespace P = LibraryPalette;
    QPainter painter(this);
    switch (look_.background(hovering_)) {
        case LibraryRowLook::Background::checkedTint:
            painter.fillRect(rect(), P::accent().withOpacity(kRowCheckedTint).resolved(this));
            break;
        case LibraryRowLook::Background::hoverSurface:
            painter.fillRect(rect(), P::surface().resolved(this));
            break;
        case LibraryRowLook::Background::none:
            break;
    }
    // The last pixel row inside the widget: y = 59 when the height is 60.
    painter.fillRect(QRect(0, height() - 1, width(), 1), P::hairline().resolved(this));
}

void LibraryRowView::call(const std::function<void()>& callback) {
    // Calling an empty std::function throws, so an unset callback is skipped.
    if (callback) {
        callback();
    }
}

}  // namespace ruzovired
