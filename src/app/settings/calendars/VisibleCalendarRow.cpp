/*
 * Lays out one calendar of the Settings list: dot, name, note, sharing control and switch, with a
 * confirmation strip underneath when there is one. `present` copies the given look into the
 * widgets and keeps it in `look_`, which painting and the switch handler read later. Taps change
 * nothing here; they go out through `actions_`, and the result shows when `present` is called
 * again. The row itself paints the dot and the strip's background, using the child widgets just
 * for their positions.
 */
#include "settings/calendars/VisibleCalendarRow.h"

#include <algorithm>
#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include "chrome/KitFonts.h"
#include "chrome/PaletteLabel.h"
#include "library/meetings/CalendarDot.h"
#include "settings/calendars/SharingChoice.h"
#include "settings/kit/SettingsButton.h"
#include "settings/kit/SettingsInk.h"
#include "settings/kit/SettingsSwitch.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {

namespace {

constexpr double kCalendarRowDot = 10;
constexpr double kCalendarStripRadius = 7;

// The strip's "Share": white semibold title on the accent.
class CalendarShareButton final : public QAbstractButton {
  public:
    explicit CalendarShareButton(QWidget* parent) : QAbstractButton(parent) {
        setText(QStringLiteral("Share"));
        setAccessibleName(text());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Leaves 10 at each side of the title and 3 above and below it.
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 20,
                static_cast<int>(std::ceil(metrics.height())) + 6};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Set on the painter, so a pressed button dims its fill and title together.
        painter.setOpacity(isDown() ? 0.7 : 1.0);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, SettingsInk::accent());
        painter.setFont(font());
        painter.setPen(Qt::white);
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }

  private:
    static QFont font() { return KitFonts::font(13.04, KitFonts::Weight::semibold); }
};

QString calendarRowText(const std::string& text) {
    return QString::fromStdString(text);
}

// The height a word-wrapped label's text takes at the label's present width. The label's own
// height for width would not do: it never answers less than the minimum height set from it before.
int wrappedHeight(const QLabel& label) {
    // The margins come off the width before wrapping and go back onto the height: with a width of
    // 200, side margins of 5 and top and bottom margins of 2, text wraps at 190, and three lines
    // of 15 give 49.
    const QMargins margins = label.contentsMargins();
    // Kept at 1 or more, so a label narrower than its margins still gives a usable rectangle.
    const int width = std::max(label.width() - margins.left() - margins.right(), 1);
    // The rectangle is as tall as a widget may be, so height never limits the measured text.
    const QRect text = label.fontMetrics().boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX),
                                                        Qt::TextWordWrap | label.alignment(), label.text());
    return text.height() + margins.top() + margins.bottom();
}

// Takes a pointer to a `SettingsInk` method instead of a finished colour, so callers pick an ink
// by naming it.
AdaptiveColor calendarRowInk(QColor (SettingsInk::*member)() const) {
    return SettingsInk::adaptive(member);
}

}  // namespace

VisibleCalendarRow::VisibleCalendarRow(Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* line = new QHBoxLayout;
    line->setContentsMargins(14, 10, 14, 10);
    line->setSpacing(10);
    // An empty widget that reserves the dot's place in the layout; `paintEvent` draws the circle
    // at its geometry.
    dot_ = new QWidget(this);
    dot_->setFixedSize(static_cast<int>(kCalendarRowDot), static_cast<int>(kCalendarRowDot));
    line->addWidget(dot_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    // Starts without text, as the note does; `present` fills both in.
    name_ = new PaletteLabel({}, KitFonts::font(13.04), calendarRowInk(&SettingsInk::content), false, this);
    primary_ = new PaletteLabel(QStringLiteral("Primary"), KitFonts::font(11.76),
                                calendarRowInk(&SettingsInk::contentFaint), false, this);
    nameLine->addWidget(name_);
    nameLine->addWidget(primary_);
    nameLine->addStretch(1);
    texts->addLayout(nameLine);
    note_ =
        new PaletteLabel({}, KitFonts::font(11.76), calendarRowInk(&SettingsInk::contentFaint), true, this);
    texts->addWidget(note_);
    // Centred beside the taller controls, like the dot.
    texts->insertStretch(0);
    texts->addStretch();
    line->addLayout(texts, 1);

    // The value given here is a starting one that `present` replaces. The control keeps its
    // selection on a tap, so the row can pass the choice on without undoing anything.
    sharing_ = new SharingChoice(
        CalendarSharing::onlyMe,
        [this](CalendarSharing sharing) {
            if (hookInstalledOrLogged(actions_.chooseSharing, "a calendar's sharing choice")) {
                actions_.chooseSharing(sharing);
            }
        },
        this);
    line->addWidget(sharing_, 0, Qt::AlignVCenter);
    switch_ = new SettingsSwitch({}, false, this);
    // The button has already toggled when this runs, and `on` is the state the user asked for.
    // With the switch shown off, a tap gives true, the switch goes back to off and
    // `setVisible(true)` is called; it turns on once `present` brings `switchOn` as true.
    connect(switch_, &QAbstractButton::clicked, this, [this](bool on) {
        // The switch shows the model's value; the model's answer moves it.
        const QSignalBlocker quiet(switch_);
        switch_->setChecked(look_.switchOn);
        if (hookInstalledOrLogged(actions_.setVisible, "a calendar's visibility")) {
            actions_.setVisible(on);
        }
    });
    line->addWidget(switch_, 0, Qt::AlignVCenter);
    column->addLayout(line);

    // The strip's slot carries the insets, so a hidden strip takes no room at all.
    strip_ = new QWidget(this);
    auto* stripSlot = new QVBoxLayout(strip_);
    stripSlot->setContentsMargins(14, 4, 14, 10);
    // A widget of its own inside the strip, so that the painted background follows this frame and
    // leaves the slot's insets clear.
    stripFrame_ = new QWidget(strip_);
    auto* stripLine = new QHBoxLayout(stripFrame_);
    stripLine->setContentsMargins(10, 7, 10, 7);
    stripLine->setSpacing(8);
    sentence_ =
        new PaletteLabel({}, KitFonts::font(11.76), calendarRowInk(&SettingsInk::content), true, stripFrame_);
    // The stretch gives the sentence the width the two buttons leave, and it wraps within that.
    stripLine->addWidget(sentence_, 1);
    stripLine->addSpacing(4);
    cancel_ = new SettingsButton(QStringLiteral("Cancel"), false, stripFrame_);
    connect(cancel_, &QAbstractButton::clicked, this, [this] {
        if (hookInstalledOrLogged(actions_.cancel, "a calendar row's cancel")) {
            actions_.cancel();
        }
    });
    stripLine->addWidget(cancel_, 0, Qt::AlignVCenter);
    share_ = new CalendarShareButton(stripFrame_);
    connect(share_, &QAbstractButton::clicked, this, [this] {
        if (hookInstalledOrLogged(actions_.share, "a calendar row's share")) {
            actions_.share();
        }
    });
    stripLine->addWidget(share_, 0, Qt::AlignVCenter);
    stripSlot->addWidget(stripFrame_);
    column->addWidget(strip_);
    // Hidden until `present` gets a look with a strip sentence.
    strip_->hide();
}

QAbstractButton& VisibleCalendarRow::cancelButton() const {
    return *cancel_;
}

// Writes the whole look into the widgets each time, including what is absent: a missing note or
// strip has its text cleared and its widget hidden, so nothing of the previous look remains.
void VisibleCalendarRow::present(const VisibleCalendarsCardContent::Row& look) {
    look_ = look;
    const auto& calendar = look.calendar;
    name_->setText(calendarRowText(calendar.name));
    name_->setColour(calendarRowInk(look.nameMuted ? &SettingsInk::contentMuted : &SettingsInk::content));
    primary_->setVisible(calendar.primary);
    note_->setText(look.note ? calendarRowText(*look.note) : QString());
    note_->setWordWrap(look.noteWraps);
    note_->setVisible(look.note.has_value());
    // Comes after the note's text, wrapping and visibility are set, since it reads all three.
    keepNoteLinesWhole();
    sharing_->setValue(calendar.sharing);
    sharing_->setVisible(look.showsSharing);
    switch_->setAccessibleName(calendarRowText(calendar.name));
    {
        // Showing the model's value isn't a change by the user, so the switch's signals stay
        // silent. The block ends with this scope, before the next steps.
        const QSignalBlocker quiet(switch_);
        switch_->setChecked(look.switchOn);
    }
    switch_->setEnabled(look.switchEnabled);
    sentence_->setText(look.strip ? calendarRowText(*look.strip) : QString());
    strip_->setVisible(look.strip.has_value());
    // The dot and the strip's background belong to the row's own painting, so a new look needs a
    // repaint of the row as well as of its children.
    update();
}

QColor VisibleCalendarRow::dotColour() const {
    auto colour = CalendarDot::color(look_.calendar.colorHex, SettingsInk::of(this));
    colour.setAlphaF(static_cast<float>(colour.alphaF() * look_.dotOpacity));
    return colour;
}

// The list lays its rows out by their size hints, and a wrapped label's hint guesses a wider line
// than the row gives it: the note asks for every line it needs at the width it has, so its last
// line is never cut in half.
void VisibleCalendarRow::keepNoteLinesWhole() {
    // A note the row's layout has not placed yet has the toolkit's stand-in width, at which it
    // would ask for far too many lines.
    const bool placed = note_->testAttribute(Qt::WA_Resized) && note_->width() > 0;
    // `isHidden` tells whether the note itself was hidden; `isVisible` would also be false while
    // the window isn't shown yet, and the height would then be left out.
    const bool wraps = note_->wordWrap() && !note_->isHidden() && placed;
    // A height in pixels, not a count. Zero removes the minimum left from an earlier, longer note.
    const int lines = wraps ? wrappedHeight(*note_) : 0;
    // A new minimum makes the layout run again, which can resize the row and lead back here, so an
    // unchanged height is left alone.
    if (note_->minimumHeight() != lines) {
        note_->setMinimumHeight(lines);
    }
}

void VisibleCalendarRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width wraps the note differently, so its height has to be measured again.
    keepNoteLinesWhole();
}

void VisibleCalendarRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColour());
    // The dot's widget is a direct child, so its geometry is already in the row's coordinates.
    painter.drawEllipse(QRectF(dot_->geometry()));
    if (strip_->isVisible()) {
        auto fill = SettingsInk::of(this).borderStrong();
        fill.setAlphaF(fill.alphaF() * 0.35F);
        QPainterPath shape;
        // The frame sits inside `strip_`, so its own position is relative to that widget and has
        // to be mapped to the row before painting.
        const QRectF frame(QPointF(stripFrame_->mapTo(this, QPoint(0, 0))), QSizeF(stripFrame_->size()));
        shape.addRoundedRect(frame, kCalendarStripRadius, kCalendarStripRadius);
        painter.fillPath(shape, fill);
    }
}

}  // namespace ruzovired
