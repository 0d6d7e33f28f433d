/*
 * Lays out one meeting row and keeps its parts in step with the entry. The constructor and
 * setEntry both end in applyEntry, which fills the texts, swaps the mark for the stop button, and
 * then settles the faces and the menu button. Hover, focus and a forced highlight feed moreShown,
 * and each change of them must go through placeMore and the faces' setMoreSlot so that the two
 * agree. User actions leave through the callbacks in actions_; the row changes no meeting itself.
 */
#include "library/meetings/MeetingsRowView.h"

#include <QtGui/QEnterEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>
#include "library/meetings/MeetingsRowMenu.h"

#include "appearance/AppearanceService.h"
#include "chrome/AccessibleClickArea.h"
#include "chrome/KitFonts.h"
#include "halo/cards/meeting/HaloMeetingCardMenu.h"
#include "library/LibraryPalette.h"
#include "library/meetings/MeetingsAccessible.h"
#include "library/meetings/MeetingsDetailLine.h"
#include "library/meetings/MeetingsFaceStack.h"
#include "library/meetings/MeetingsRowMenu.h"
#include "library/rows/LibraryPlayButton.h"
#include "settings/kit/SettingsInk.h"

namespace ruzovired {

namespace {

// A label that shows its text whole or cut at the end, never wrapped, in a colour of the palette.
class MeetingsRowText final : public QLabel {
  public:
    // The colour is kept as a pointer to a SettingsInk getter and read on each paint, so the label
    // follows the current scheme without being told.
    MeetingsRowText(const QFont& font, QColor (SettingsInk::*colour)() const, QWidget* parent)
        : QLabel(parent), colour_(colour) {
        setFont(font);
        setTextFormat(Qt::PlainText);
    }
    void setFullText(const QString& text) {
        full_ = text;
        // QLabel gets the text too, although painting uses full_: its size hint and text() depend
        // on it, and applyEntry measures text() to fix widths.
        setText(text);
        updateGeometry();
        update();
    }
    // A minimum width of 0 lets the layout squeeze the label below its text, which is then elided;
    // QLabel's own minimum would hold the row wide.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen((SettingsInk::of(this).*colour_)());
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(full_, Qt::ElideRight, width()));
    }

  private:
    QColor (SettingsInk::*colour_)() const;
    QString full_;
};

// The three-dot button that opens the row's menu. Out of sight it keeps its place in the row but
// draws nothing and lets clicks through to the row, as a fully transparent button would.
class MeetingsMoreGlyph final : public QWidget {
  public:
    MeetingsMoreGlyph(std::function<void()> open, QWidget* parent) : QWidget(parent), open_(std::move(open)) {
        setFixedSize(24, 18);
    }
    void setShown(bool shown) {
        if (shown == shown_) {
            return;
        }
        shown_ = shown;
        setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
        update();
    }
    bool shown() const { return shown_; }
    // Opens the menu, except while a snapshot renders.
    void open() {
        if (!AppearanceService::isSnapshotRendering(this)) {
            open_();
        }
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!shown_) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(SettingsInk::of(this).contentMuted());
        const QPointF centre = QRectF(rect()).center();
        for (const double dx : {-5.0, 0.0, 5.0}) {
            painter.drawEllipse(centre + QPointF(dx, 0), 1.5, 1.5);
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A press that is dragged off the glyph and released outside opens nothing.
        if (rect().contains(event->position().toPoint())) {
            open();
        }
    }

  private:
    std::function<void()> open_;
    bool shown_ = true;
};

MeetingsMoreGlyph& meetingsMoreGlyph(QWidget* more) {
    // The cast holds because the constructor makes more_ a MeetingsMoreGlyph and nothing here
    // replaces it.
    return *static_cast<MeetingsMoreGlyph*>(more);
}

}  // namespace

MeetingsRowView::MeetingsRowView(MeetingsList::Entry entry, bool isPlaying, bool isRetrying,
                                 CompanyMarkView::ImageLookup markImage, std::optional<Highlight> forced,
                                 Actions actions, QWidget* parent)
    : QWidget(parent),
      entry_(std::move(entry)),
      isPlaying_(isPlaying),
      isRetrying_(isRetrying),
      forced_(forced),
      actions_(std::move(actions)),
      mark_(new CompanyMarkView(MeetingsList::mark(entry_.row), std::move(markImage), this)),
      stop_(new LibraryPlayButton(this)),
      title_(new MeetingsRowText(KitFonts::font(13.04, KitFonts::Weight::semibold), &SettingsInk::content,
                                 this)),
      todo_(new MeetingsRowText(KitFonts::font(11.76, KitFonts::Weight::medium), &SettingsInk::contentFaint,
                                this)),
      detail_(new MeetingsDetailLine(
          entry_, isRetrying_, [this] { actions_.onRetry(); }, this)),
      time_(new MeetingsRowText(KitFonts::monospacedDigits(11.76), &SettingsInk::contentMuted, this)),
      more_(new MeetingsMoreGlyph(
          [this] {
              // The menu has no parent and lives only for this call: exec blocks until it closes,
              // then the unique_ptr deletes it. It is built anew each time, so its items match the
              // current entry and playing state.
              auto menu = buildMenu();
              menu->exec(more_->mapToGlobal(QPoint(0, more_->height())));
          },
          this)),
      moreControl_(new AccessibleClickArea(
          {}, [this] { meetingsMoreGlyph(more_).open(); }, more_)) {
    MeetingsAccessible::install();
    setAttribute(Qt::WA_Hover);
    // The button's focus changes do not reach the row's own focus handlers, so the filter passes
    // them to followFocus.
    moreControl_->installEventFilter(this);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(14, 9, 8, 9);
    row_->setSpacing(12);
    mark_->setFixedSize(30, 30);
    row_->addWidget(mark_, 0, Qt::AlignVCenter);
    // The stop button takes the mark's slot, so starting playback moves nothing else on the row.
    stop_->setFixedSize(30, 30);
    stop_->setSymbol(QStringLiteral("stop.fill"));
    stop_->setToolTip(QStringLiteral("Stop"));
    // The button sends the same kind of request as a menu item, so the owner handles stopping in
    // one place.
    connect(stop_, &QAbstractButton::clicked, this,
            [this] { actions_.onMenu(MeetingsList::MenuItem::Kind::stop); });
    row_->addWidget(stop_, 0, Qt::AlignVCenter);
    auto* body = new QHBoxLayout;
    body->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    titleLine->addWidget(title_, 0);
    titleLine->addWidget(todo_, 0);
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    texts->addWidget(detail_);
    body->addLayout(texts, 1);
    // At least 8 points between the texts and the time column, besides the spacing on either side
    // (a spacer takes no spacing of its own here).
    body->addSpacing(8 + 8);
    timeColumn_ = new QVBoxLayout;
    timeColumn_->setSpacing(2);
    timeColumn_->addWidget(time_, 0, Qt::AlignRight);
    // The stretch keeps the time at the top. The faces go in at index 1, between the time and this
    // stretch.
    timeColumn_->addStretch(1);
    body->addLayout(timeColumn_, 0);
    row_->addLayout(body, 1);
    // This must come last, since it uses row_ and timeColumn_, which are set only above.
    applyEntry();
}

void MeetingsRowView::setEntry(MeetingsList::Entry entry, bool isPlaying, bool isRetrying,
                               std::optional<Highlight> forced) {
    // Compared before the move below, which overwrites the old row and empties the new one. An
    // unchanged mark is then left alone on refresh.
    const bool markChanged = MeetingsList::mark(entry.row) != MeetingsList::mark(entry_.row);
    entry_ = std::move(entry);
    isPlaying_ = isPlaying;
    isRetrying_ = isRetrying;
    forced_ = forced;
    if (markChanged) {
        mark_->setMark(MeetingsList::mark(entry_.row));
    }
    applyEntry();
    QWidget::update();
}

void MeetingsRowView::applyEntry() {
    const auto title = QString::fromStdString(entry_.title);
    static_cast<MeetingsRowText*>(title_)->setFullText(title);
    // Tool tips treat text that looks like markup as rich text, so a title containing a tag is
    // escaped to be shown literally.
    title_->setToolTip(title.toHtmlEscaped());
    static_cast<MeetingsRowText*>(todo_)->setFullText(QString::fromStdString(entry_.todoText.value_or("")));
    todo_->setVisible(entry_.todoText.has_value());
    // A fixed width keeps this text whole, so a narrow row cuts the title instead. The extra point
    // guards against rounding that would elide it: an advance of 47 gives 48.
    todo_->setFixedWidth(todo_->fontMetrics().horizontalAdvance(todo_->text()) + 1);
    detail_->setEntry(entry_, isRetrying_);
    detail_->setVisible(!entry_.detail.empty());
    static_cast<MeetingsRowText*>(time_)->setFullText(QString::fromStdString(entry_.timeText));
    time_->setFixedWidth(time_->fontMetrics().horizontalAdvance(time_->text()) + 1);
    moreControl_->setName(QStringLiteral("More for ") + title);
    stop_->setAccessibleName(QStringLiteral("Stop ") + title);
    // Exactly one of the two is shown, as they share one slot in the layout.
    mark_->setVisible(!isPlaying_);
    stop_->setVisible(isPlaying_);
    setAccessibleName(title);
    setCursor(opens() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A row that cannot be opened is skipped by the Tab key, though its menu button has a focus of
    // its own.
    setFocusPolicy(opens() ? Qt::StrongFocus : Qt::NoFocus);
    applyFaces();
    // Placed after the faces because a newly made face stack sits on top of its siblings, and
    // placeMore raises the button above it.
    placeMore();
}

void MeetingsRowView::applyFaces() {
    const auto& names = entry_.row.attendeeNames;
    const bool listShown = forced_ == Highlight::people;
    // The stack is rebuilt only when the names or the forced list change; otherwise a refresh just
    // updates the room for the button, and the existing widget stays. An empty list is remembered
    // as well.
    if (facesBuiltFrom_ && facesBuiltFrom_->first == names && facesBuiltFrom_->second == listShown) {
        if (faces_ != nullptr) {
            faces_->setMoreSlot(facesMoreSlot(), moreShown());
        }
        return;
    }
    facesBuiltFrom_ = std::make_pair(names, listShown);
    // Deleting the widget also takes it out of timeColumn_, so index 1 is free for the next stack.
    delete faces_;
    faces_ = nullptr;
    if (!names.empty()) {
        faces_ = new MeetingsFaceStack(names, listShown, facesMoreSlot(), this);
        faces_->setMoreSlot(facesMoreSlot(), moreShown());
        timeColumn_->insertWidget(1, faces_, 0, Qt::AlignRight);
    }
}

// The room is needed only where the button lies over the faces: it is 0 when the button has its
// own slot or is hidden for the forced people list.
double MeetingsRowView::facesMoreSlot() const {
    // The overlay button (24 points) and 2 points between it and the last face.
    return entry_.detail.empty() || forced_ == Highlight::people ? 0 : 26;
}

bool MeetingsRowView::moreShown() const {
    // The button's own focus counts too; without it, tabbing from the row to the button would hide
    // the button just reached.
    return hovering_ || forced_.has_value() || hasFocus() || moreControl_->hasFocus();
}

bool MeetingsRowView::moreIsInline() const {
    // With no detail line the row is shorter on text, and the button gets a layout slot instead of
    // lying over the corner.
    return entry_.detail.empty();
}

bool MeetingsRowView::isMoreShown() const {
    // Both are needed: the widget may be hidden outright, or present with its glyph not drawn.
    // isHidden asks about the widget itself, not whether its window is on screen.
    return !more_->isHidden() && meetingsMoreGlyph(more_).shown();
}

// Runs on every hover, focus, entry and size change, so each step must bear repeating. It also
// moves the button between its two forms when a refresh adds or removes the detail line.
void MeetingsRowView::placeMore() {
    auto& glyph = meetingsMoreGlyph(more_);
    glyph.setShown(moreShown());
    if (moreIsInline()) {
        // Its own slot beside the time column, so it never covers the faces.
        more_->setFixedSize(24, 24);
        moreControl_->cover(QRectF(more_->rect()));
        // Added only when it is not there yet, as hovering calls this again and again.
        if (row_->indexOf(more_) < 0) {
            row_->addWidget(more_, 0, Qt::AlignVCenter);
        }
        more_->show();
        return;
    }
    // Over the bottom-trailing corner of the content, where the faces mask their trailing end.
    if (row_->indexOf(more_) >= 0) {
        // Once out of the layout, the button keeps the position set below; the layout would
        // otherwise move it back.
        row_->removeWidget(more_);
    }
    more_->setFixedSize(24, 18);
    moreControl_->cover(QRectF(more_->rect()));
    const auto margins = row_->contentsMargins();
    // In a row of 400 by 52, with margins of 8 right and 9 bottom, the button lands at x = 400 - 8
    // - 24 = 368 and y = 52 - 9 - 18 = 25.
    more_->move(width() - margins.right() - 24, height() - margins.bottom() - 18);
    more_->setVisible(forced_ != Highlight::people);
    more_->raise();
}

// Builds the menu from the current entry and hands ownership to the caller. Its actions call back
// into this row, with the row as the connection's context.
std::unique_ptr<QMenu> MeetingsRowView::buildMenu() {
    auto menu = std::make_unique<MeetingsRowMenu>();
    for (const auto& item : MeetingsList::menuItems(entry_.row, isPlaying_)) {
        if (item.kind == MeetingsList::MenuItem::Kind::divider) {
            menu->addSeparator();
            continue;
        }
        auto text = HaloMeetingCardMenu::literalTitle(item.title);
        if (item.accessory) {
            text += QLatin1Char(' ') + QString::fromStdString(*item.accessory);
        }
        auto* action = menu->addAction(text);
        action->setEnabled(item.isEnabled);
        if (item.isDestructive) {
            MeetingsRowMenu::markDestructive(*action);
        }
        // The kind is copied into the lambda because the action fires after the loop, when item no
        // longer exists.
        connect(action, &QAction::triggered, this, [this, kind = item.kind] { actions_.onMenu(kind); });
    }
    return menu;
}

QColor MeetingsRowView::highlightColour() const {
    const bool opens = entry_.row.meetingId.has_value();
    // Pressing wins over hover, but only on a row with a meeting id. A forced press without one
    // falls through to the hover colour, since forced_ is set.
    if ((pressed_ || forced_ == Highlight::pressed) && opens) {
        return LibraryPalette::rowHover().resolved(this);
    }
    if (!hovering_ && !forced_ && !hasFocus()) {
        return Qt::transparent;
    }
    return LibraryPalette::listRowHover().resolved(this);
}

void MeetingsRowView::paintEvent(QPaintEvent*) {
    const auto colour = highlightColour();
    // Full transparency stands for no highlight, so nothing is painted at all.
    if (colour.alpha() == 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tint;
    // The tint is inset 4 points on each side, so a row of 400 by 52 gets a tint of 392 by 44.
    tint.addRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 6, 6);
    painter.fillPath(tint, colour);
}

void MeetingsRowView::enterEvent(QEnterEvent* event) {
    // Set before the calls below, which read it through moreShown.
    hovering_ = true;
    placeMore();
    if (faces_ != nullptr) {
        faces_->setMoreSlot(facesMoreSlot(), moreShown());
    }
    QWidget::update();
    QWidget::enterEvent(event);
}

void MeetingsRowView::leaveEvent(QEvent* event) {
    hovering_ = false;
    // Leaving does not always hide the button: focus or a forced highlight still keeps it shown.
    placeMore();
    if (faces_ != nullptr) {
        faces_->setMoreSlot(facesMoreSlot(), moreShown());
    }
    QWidget::update();
    QWidget::leaveEvent(event);
}

void MeetingsRowView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && entry_.row.meetingId) {
        pressed_ = true;
        QWidget::update();
    }
}

void MeetingsRowView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    pressed_ = false;
    QWidget::update();
    open();
}

void MeetingsRowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // In its corner form the button is outside the layout, so it must be moved by hand whenever
    // the size changes.
    placeMore();
}

// Mouse and keyboard both end here, so the check for whether the row opens is made once for both.
void MeetingsRowView::open() {
    if (opens()) {
        actions_.onOpen();
    }
}

void MeetingsRowView::keyPressEvent(QKeyEvent* event) {
    if (AccessibleClickArea::isPressKey(*event)) {
        open();
        event->accept();
        return;
    }
    // Other keys go to the base class, which leaves them for the parent, so scrolling and moving
    // between widgets still work.
    QWidget::keyPressEvent(event);
}

void MeetingsRowView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    followFocus();
}

void MeetingsRowView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    followFocus();
}

bool MeetingsRowView::eventFilter(QObject* watched, QEvent* event) {
    // Qt moves the focus before it sends these events, so hasFocus already gives the new state
    // when followFocus asks.
    if (watched == moreControl_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        followFocus();
    }
    // The event is only watched, not consumed, so the button still handles its own focus.
    return QWidget::eventFilter(watched, event);
}

// Focus shows the row as the pointer does, so the keyboard can see where it is and reach the menu.
void MeetingsRowView::followFocus() {
    placeMore();
    if (faces_ != nullptr) {
        faces_->setMoreSlot(facesMoreSlot(), moreShown());
    }
    QWidget::update();
}

}  // namespace ruzovired
