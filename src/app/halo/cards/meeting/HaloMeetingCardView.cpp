/*
 * Shows one meeting as a card: a row with title, time line and main action or count, and below it
 * the brief, a consent face or the countdown face. New content, and the brief opening or closing
 * after a hover, pass through one method that sets every part again from the stored content and
 * answers, so no part keeps state from an earlier phase. The time line also refreshes on its own
 * through a timer that each refresh sets anew, and only while the card is visible. The widget is
 * larger than the card it paints, which leaves room for the shadow and the close button.
 */
#include "halo/cards/meeting/HaloMeetingCardView.h"

#include <QtGui/QCursor>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QMenu>

#include "appearance/AppearanceService.h"
#include "chrome/KitShapes.h"
#include "chrome/PaletteLabel.h"
#include "halo/cards/meeting/HaloBriefDwell.h"
#include "halo/cards/meeting/HaloCardCloseButton.h"
#include "halo/cards/meeting/HaloCardMetaSchedule.h"
#include "halo/cards/meeting/HaloMeetingBrief.h"
#include "halo/cards/meeting/HaloMeetingCardFonts.h"
#include "halo/cards/meeting/HaloMeetingCardMenu.h"
#include "halo/cards/meeting/HaloMeetingConsentFace.h"
#include "halo/cards/meeting/HaloMeetingCountdownFace.h"
#include "halo/cards/meeting/HaloMeetingMetaLine.h"
#include "halo/cards/meeting/HaloMeetingSplitButton.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/cards/shared/HaloFreshLayout.h"
#include "halo/cards/shared/HaloShadow.h"
#include "halo/chrome/HaloChrome.h"
#include "halo/timing/HaloDelayScheduler.h"
#include "halo/window/HaloWindowMask.h"
#include "library/LibraryPalette.h"
#include "settings/CalendarColor.h"

namespace ruzovired {

namespace {

// The calendar's colour as a 3 px bar with rounded ends, 3 px short of the row at each end; the
// faint colour when the calendar has none that reads.
class HaloCalendarBar : public QWidget {
  public:
    HaloCalendarBar() {
        setFixedWidth(3);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

    void setColour(std::optional<QColor> colour) {
        colour_ = colour;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The fallback is resolved at paint time against this widget, not stored, so a repaint
        // picks up the palette then in force.
        const QColor fill = colour_.value_or(LibraryPalette::contentFaint().resolved(this));
        painter.fillPath(KitShapes::roundedRect(QRectF(rect()).adjusted(0, 3, 0, -3), 2), fill);
    }

  private:
    std::optional<QColor> colour_;
};

}  // namespace

// The initialisers after env_ read the member, because the parameter has been moved from. The
// members that use it must therefore stay declared after env_. Without a scheduler factory the
// timer is null, and the time line is then refreshed only by new content or a show.
HaloMeetingCardView::HaloMeetingCardView(HaloCardEnvironment environment, QWidget* parent)
    : HaloCard(parent),
      env_(std::move(environment)),
      content_{.calendar = env_.calendar},
      dwell_(std::make_unique<HaloBriefDwell>(env_.makeScheduler ? env_.makeScheduler() : nullptr)),
      metaTimer_(env_.makeScheduler ? env_.makeScheduler() : nullptr),
      card_(new QWidget(this)),
      calendarBar_(new HaloCalendarBar),
      title_(new HaloElidedLabel(HaloChrome::title(), LibraryPalette::content())),
      meta_(new HaloMeetingMetaLine),
      split_(new HaloMeetingSplitButton),
      count_(
          new PaletteLabel(QString(), HaloMeetingCardFonts::countFont(), LibraryPalette::content(), false)),
      brief_(new HaloMeetingBrief),
      consentFace_(new HaloMeetingConsentFace(env_.avatars)),
      countdownFace_(new HaloMeetingCountdownFace(env_.avatars)),
      close_(new HaloCardCloseButton(this)) {
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* outer = new QVBoxLayout(this);
    // The margin around the card is part of this widget, since a child or a shadow cannot be drawn
    // outside it.
    outer->setContentsMargins(kMargin);
    outer->setSpacing(0);
    outer->addWidget(card_);
    card_->setFixedWidth(kCardWidth);

    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QWidget;
    row->setMinimumHeight(kRowMinimumHeight);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(14, 9, 9, 9);
    rowLayout->setSpacing(10);
    rowLayout->addWidget(calendarBar_);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(title_);
    titles->addWidget(meta_);
    // Only the titles stretch, so a long title gives way while the button and the count keep their
    // own width.
    rowLayout->addLayout(titles, 1);
    rowLayout->addWidget(split_, 0, Qt::AlignVCenter);
    count_->setContentsMargins(0, 0, 8, 0);
    rowLayout->addWidget(count_, 0, Qt::AlignVCenter);
    column->addWidget(row);
    column->addWidget(brief_);
    column->addWidget(consentFace_);
    column->addWidget(countdownFace_);

    close_->setVisible(false);
    close_->raise();
    // The brief changes the card's height, so the owner is told after the parts are set. While
    // hidden there is nothing on screen to lay out again.
    connect(dwell_.get(), &HaloBriefDwell::isOpenChanged, this, [this] {
        apply();
        if (isVisible()) {
            HaloAnswers::call(answers_.onLayoutChange);
        }
    });
    // Puts the parts into a consistent state for the empty content before anything is presented.
    apply();
}

HaloMeetingCardView::~HaloMeetingCardView() {
    if (metaTimer_) {
        metaTimer_->cancel();
    }
}

// A missing surface, or one that is not a meeting card, leaves the current content and answers as
// they were.
void HaloMeetingCardView::present(const HaloCardInput& input) {
    if (!input.surface) {
        return;
    }
    if (auto content = HaloMeetingCardContent::of(*input.surface, env_.calendar)) {
        setValue(std::move(*content), input.answers);
    }
}

void HaloMeetingCardView::setValue(HaloMeetingCardContent content, HaloAnswers answers) {
    content_ = std::move(content);
    answers_ = std::move(answers);
    apply();
}

// Can run at any time and repeatedly. Visibility is set for every part, but the brief and the
// faces are filled only when they show. The size is renewed last, when all texts and visibilities
// are final.
void HaloMeetingCardView::apply() {
    const auto& nudge = content_.nudge;
    setAccessibleName(QString::fromStdString(accessibilityLabel()));
    title_->setText(QString::fromStdString(nudge.title));
    static_cast<HaloCalendarBar*>(calendarBar_)
        ->setColour(nudge.calendarColorHex ? colorFromCalendarHex(*nudge.calendarColorHex) : std::nullopt);
    split_->setVisible(content_.isPending());
    split_->setPrimary(content_.primary());
    // The callbacks look up answers_ when clicked, so they use the answers in force at that
    // moment.
    split_->setActions([this] { HaloAnswers::call(answers_.onPrimary); }, [this] { popUpMenu(); });
    const auto remaining = content_.countdownRemaining();
    count_->setVisible(remaining.has_value());
    count_->setText(remaining ? QString::number(*remaining) : QString());

    brief_->setVisible(content_.showsBrief(dwell_->isOpen()));
    // Asks whether the brief would show within this card. A plain isVisible() would be false
    // before the card itself is shown, and the brief would stay unfilled when the height is
    // measured.
    if (brief_->isVisibleTo(this)) {
        brief_->setValue(content_, answers_);
    }
    // The phase is a variant, so at most one of consent, call consent and countdown is set. For a
    // pending card all are null and both faces hide.
    const auto* consent = std::get_if<HaloConsent>(&content_.phase);
    const auto* call = std::get_if<HaloCallConsent>(&content_.phase);
    consentFace_->setVisible(consent || call);
    if (consent) {
        consentFace_->setConsent(*consent, content_.calendar, answers_);
    } else if (call) {
        consentFace_->setCallConsent(*call, content_.calendar, answers_);
    }
    const auto* countdown = std::get_if<HaloCountdown>(&content_.phase);
    countdownFace_->setVisible(countdown != nullptr);
    if (countdown) {
        countdownFace_->setCountdown(*countdown, content_.calendar);
    }
    close_->setAction([this] { HaloAnswers::call(answers_.onDismiss); });
    close_->setVisible(content_.showsCloseButton(hovered_));
    refreshMeta();
    forgetMeasuredSizes(*this);
    updateGeometry();
    update();
}

void HaloMeetingCardView::refreshMeta() {
    // Cancelled before the early returns below, so a card that no longer needs the clock leaves no
    // refresh behind and two can never be pending at once.
    if (metaTimer_) {
        metaTimer_->cancel();
    }
    // The content's fixed instant comes first, then the environment's clock, and the system clock
    // last.
    const auto now = content_.now.value_or(env_.wallNow ? env_.wallNow() : std::chrono::system_clock::now());
    const auto line = content_.metaLine(now);
    meta_->setVisible(line.shown);
    meta_->setLine(line);
    // The line follows the clock only while it can be seen and nothing fixed its instant.
    if (content_.now || content_.offCalendar || !metaTimer_ || !isVisible() ||
        AppearanceService::isSnapshotRendering(this)) {
        // An unplanned call's line has no relative time to update. A card that is merely hidden
        // gets its timer from the show event, which refreshes again.
        return;
    }
    const auto next = HaloCardMetaSchedule{content_.nudge.startsAt}.next(now);
    if (!next) {
        return;
    }
    // An instant already reached gives a negative wait, which is raised to 0 so the refresh
    // follows at once.
    const double seconds = std::chrono::duration<double>(*next - now).count();
    metaTimer_->schedule(std::max(seconds, 0.0), [this] { refreshMeta(); });
}

void HaloMeetingCardView::pointerHover(bool inside) {
    // Stored before the dwell hears of it: the dwell may report a change straight away, and the
    // update that follows reads hovered_ for the close button. The button is set again below for
    // the case where the dwell reports nothing.
    hovered_ = inside;
    dwell_->pointer(inside, content_.dwellHasBrief());
    close_->setVisible(content_.showsCloseButton(hovered_));
}

// The rows carry copies of the current answers, so later content does not change a menu that is
// already built. The caller owns the result.
std::unique_ptr<QMenu> HaloMeetingCardView::buildMenu() {
    return HaloMeetingCardMenu::build(content_.menuEntries(answers_));
}

void HaloMeetingCardView::popUpMenu() {
    // Not modal: a surface change while it is open may replace this card, and the menu's rows hold
    // their answers, not the card. The menu deletes itself when it closes.
    QMenu* menu = buildMenu().release();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(QCursor::pos());
}

QRect HaloMeetingCardView::cardRect() const {
    return card_->geometry();
}

// Ignores the offered width: the card has one width, and its height is always measured for that.
int HaloMeetingCardView::heightForWidth(int) const {
    return layoutHeightForWidth(*this, kWidth);
}

QSize HaloMeetingCardView::sizeHint() const {
    return {kWidth, heightForWidth(kWidth)};
}

// Paints from back to front: both shadows, the pixels the window mask lets through, the rounded
// surface, then the border. The shadows are stronger in the dark appearance, where black would
// hardly show otherwise.
void HaloMeetingCardView::paintEvent(QPaintEvent*) {
    namespace P = LibraryPalette;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool light = AppearanceService::drawsLight(this);
    const QRectF card(card_->geometry());
    HaloShadow{QColor::fromRgbF(0, 0, 0, light ? 0.14F : 0.5F), 15, QPointF(0, 10)}.paint(painter, card,
                                                                                          kCardRadius);
    HaloShadow{QColor::fromRgbF(0, 0, 0, light ? 0.08F : 0.4F), 1.5, QPointF(0, 1)}.paint(painter, card,
                                                                                          kCardRadius);
    // The mask is whole pixels and the card's edge is antialiased: what it lets through is filled.
    for (const QRect& pixels : HaloWindowMask::shownPart(*this)) {
        painter.fillRect(pixels, P::panelSurface().resolved(this));
    }
    painter.fillPath(KitShapes::roundedRect(card, kCardRadius), P::panelSurface().resolved(this));
    painter.fillPath(KitShapes::innerBorder(card, kCardRadius, 1), P::border().resolved(this));
}

void HaloMeetingCardView::enterEvent(QEnterEvent* event) {
    pointerHover(true);
    HaloCard::enterEvent(event);
}

void HaloMeetingCardView::leaveEvent(QEvent* event) {
    pointerHover(false);
    HaloCard::leaveEvent(event);
}

void HaloMeetingCardView::showEvent(QShowEvent* event) {
    HaloCard::showEvent(event);
    // Qt marks the widget visible before it sends this event, so the refresh passes its visibility
    // check and starts the timer. It also corrects a line that went stale while hidden.
    refreshMeta();
}

void HaloMeetingCardView::hideEvent(QHideEvent* event) {
    HaloCard::hideEvent(event);
    // Without this the timer would go on waking a card nobody sees. The next show starts it again.
    if (metaTimer_) {
        metaTimer_->cancel();
    }
}

void HaloMeetingCardView::resizeEvent(QResizeEvent* event) {
    HaloCard::resizeEvent(event);
    // The close button is in no layout, so it has to be moved by hand whenever the card's place
    // may have changed.
    placeCloseButton();
}

void HaloMeetingCardView::placeCloseButton() {
    const QPoint corner = card_->geometry().topLeft();
    // The button reaches past the card's top left corner, which is why it is a child of this view:
    // inside card_ it would be clipped. Its own margin is added to the offset, so the point that
    // far inside the button lies 7 px left of and above the corner.
    close_->move(corner - QPoint(7 + HaloCardCloseButton::kMargin, 7 + HaloCardCloseButton::kMargin));
    close_->raise();
}

}  // namespace ruzovired
