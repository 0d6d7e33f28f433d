/*
 * Measures, lays out and paints the detail parts of one meeting on a single line, and answers
 * hover and clicks on them. A layout starts in build(), which takes each part's ideal width from
 * partIdeal(); layoutFor() picks the richest variant that fits and lets fit() cut what is still
 * too wide. Painting and the failed status's rectangles both lay out for the widget's current
 * width, so they agree only while partIdeal(), failedStatusRects() and paintPart() use the same
 * fonts and gaps. The two animations merely trigger repaints; their current values are read while
 * painting.
 */
#include "library/meetings/MeetingsDetailLine.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <QtGui/QFontMetricsF>
#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QToolTip>

#include "chrome/AccessibleClickArea.h"
#include "chrome/KitFonts.h"
#include "library/LibraryPalette.h"
#include "library/meetings/CalendarDot.h"
#include "library/meetings/MeetingsMotion.h"
#include "settings/kit/SettingsInk.h"
#include "support/Overloaded.h"

namespace ruzovired {

namespace {

using DetailKind = MeetingsDetailLine::Piece::Kind;

// These sizes are used both to measure and to paint. A gap changed in only one of the two places
// would clip a part or leave a hole before the next separator.
constexpr double kDetailDot = 6;
constexpr double kDetailSpinner = 8;
constexpr double kDetailGap = 5;
constexpr double kDetailLock = 8;

// The length is passed along because a string_view need not end in a null character.
QString detailText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

QFont detailFont(KitFonts::Weight weight = KitFonts::Weight::regular) {
    return KitFonts::font(11.76, weight);
}

// Fractional metrics keep small rounding errors from adding up over the many pieces of a line.
double detailWidth(const QString& text, const QFont& font) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

// The 10 extra units are the padding: detailDrawPill centres the text, which leaves 5 on each
// side. Both functions must use the same font size, or the text no longer fits its outline.
double detailPillWidth(const QString& text) {
    return detailWidth(text, KitFonts::font(11)) + 10;
}

// The visitor names each alternative by type, so a new kind of part needs a line here as well as
// in partIdeal() and paintPart().
DetailKind detailKindOf(const MeetingsList::DetailPart& part) {
    return std::visit(
        Overloaded{[](const MeetingsList::Status&) { return DetailKind::status; },
                   [](const MeetingsList::CompanyPart&) { return DetailKind::company; },
                   [](const MeetingsList::DealPart&) { return DetailKind::deal; },
                   [](const MeetingsList::NotePart&) { return DetailKind::note; },
                   [](const MeetingsList::CalendarPart&) { return DetailKind::calendar; },
                   [](const MeetingsList::InternalTagPart&) { return DetailKind::internalTag; }},
        part);
}

// A lower number gives up width earlier: the calendar first, then the deal, then company, tag and
// note. Pieces of priority 3 are built with their minimum equal to their ideal, so fit() passes
// over them.
int detailPriority(DetailKind kind) {
    switch (kind) {
        case DetailKind::separator:
        case DetailKind::status:
            return 3;
        case DetailKind::company:
        case DetailKind::internalTag:
        case DetailKind::note:
            return 2;
        case DetailKind::deal:
            return 1;
        case DetailKind::calendar:
            break;
    }
    return 0;
}

// Text elided into its box, vertically centred; returns the width drawn.
double detailDrawText(QPainter& painter, const QString& text, const QFont& font, const QColor& colour,
                      double x, double room, double height) {
    const QFontMetricsF metrics(font);
    // The half unit of slack keeps a text whose room equals its measured width from being elided
    // through rounding. Room can turn negative when earlier text has used up the box, hence the
    // floor at 0.
    const auto shown = metrics.elidedText(text, Qt::ElideRight, std::max(0.0, room) + 0.5);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRectF(x, 0, room + 1, height), Qt::AlignVCenter | Qt::AlignLeft, shown);
    return metrics.horizontalAdvance(shown);
}

void detailDrawPill(QPainter& painter, const QString& text, const SettingsInk& ink, double x, double height) {
    const double width = detailPillWidth(text);
    const QFontMetricsF metrics(KitFonts::font(11));
    const QRectF box(x, (height - metrics.height()) / 2, width, metrics.height());
    QPainterPath outline;
    // A pen 1 wide is centred on its path, so moving the path in by half a unit keeps the whole
    // stroke inside the box: a pill 40 wide gets an outline 39 wide.
    outline.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.setPen(QPen(ink.border(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.setFont(KitFonts::font(11));
    painter.setPen(ink.contentFaint());
    painter.drawText(box, Qt::AlignCenter, text);
}

void detailDrawLock(QPainter& painter, double x, double middle, const QColor& colour) {
    painter.save();
    painter.setPen(QPen(colour, 1.1));
    painter.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, so this is the upper half of the ellipse.
    // Its centre lies at middle - 1.5, exactly where the body begins, and 1.5 + 5 + 1.5 centres it
    // over the 8 wide body.
    painter.drawArc(QRectF(x + 1.5, middle - 4.5, 5, 6), 0, 180 * 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(x, middle - 1.5, kDetailLock, 5.5), 1, 1);
    painter.restore();
}

}  // namespace

// Sums the widths as they stand: the ideal ones straight after build(), the shortened ones after
// fit().
double MeetingsDetailLine::Layout::width() const {
    return std::accumulate(pieces.begin(), pieces.end(), 0.0,
                           [](double sum, const Piece& piece) { return sum + piece.width; });
}

// Starts again from the ideal widths, so earlier cuts don't matter. Take a calendar of 80 and a
// deal of 100, both with minimum 10, and 90 available: the total of 180 is 90 too much, the
// calendar gives 70 and drops to 10, then the deal gives the other 20 and ends at 80. If all
// pieces reach their minimum first, the total stays above `available`.
void MeetingsDetailLine::fit(std::vector<Piece>& pieces, double available) {
    double total = 0;
    for (auto& piece : pieces) {
        piece.width = piece.ideal;
        total += piece.ideal;
    }
    for (int priority = 0; priority <= 3 && total > available; ++priority) {
        for (auto& piece : pieces) {
            if (piece.priority != priority || piece.width <= piece.minimum) {
                continue;
            }
            // Within one priority the earlier piece gives all it can before the next one is
            // touched; the cut isn't shared out between them.
            const double cut = std::min(piece.width - piece.minimum, total - available);
            piece.width -= cut;
            total -= cut;
            if (total <= available) {
                break;
            }
        }
    }
}

// `onRetry` must hold a callable, since it is called without a check. The retry control's callback
// reads isRetrying_ when it fires, so it follows later setEntry() calls and does nothing while a
// retry is running.
MeetingsDetailLine::MeetingsDetailLine(MeetingsList::Entry entry, bool isRetrying,
                                       std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent),
      entry_(std::move(entry)),
      isRetrying_(isRetrying),
      onRetry_(std::move(onRetry)),
      retryControl_(new AccessibleClickArea(
          {},
          [this] {
              if (!isRetrying_) {
                  onRetry_();
              }
          },
          this)) {
    // The control needs its name and place before any resize arrives; setEntry() and resizeEvent()
    // keep them current afterwards.
    placeRetryControl();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(false);
    connect(&dotPulse_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&spinnerTurn_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // The callback decides afresh which loop should run, then repaints so that the dot or arc
    // isn't left showing an old frame.
    MeetingsMotion::follow(this, [this] {
        startMotion();
        update();
    });
}

void MeetingsDetailLine::setEntry(MeetingsList::Entry entry, bool isRetrying) {
    // An unchanged entry leaves running loops alone and costs no new layout or repaint.
    if (entry == entry_ && isRetrying == isRetrying_) {
        return;
    }
    entry_ = std::move(entry);
    isRetrying_ = isRetrying;
    // Has to follow the two assignments, because the control's name and rectangle are worked out
    // from the stored entry and the retrying state.
    placeRetryControl();
    // The size hint depends on the entry's texts, so the parent layout must be told to ask for it
    // again.
    updateGeometry();
    // A hidden line keeps its loops stopped; showEvent() starts them for whatever entry is current
    // by then.
    if (isVisible()) {
        startMotion();
    }
    update();
}

// Returns the width a part needs with nothing elided. Each branch adds up the same dots, gaps,
// fonts and pills that paintPart() draws for that part, so the two must change together.
double MeetingsDetailLine::partIdeal(const MeetingsList::DetailPart& part, bool showsStage,
                                     bool calendarNamed) const {
    return std::visit(
        Overloaded{[&](const MeetingsList::Status& status) {
                       const auto label = detailText(status.label());
                       switch (status.kind) {
                           case MeetingsList::Status::Kind::recording:
                               return kDetailDot + kDetailGap +
                                      detailWidth(label, detailFont(KitFonts::Weight::semibold));
                           case MeetingsList::Status::Kind::processing:
                               return kDetailSpinner + kDetailGap + detailWidth(label, detailFont());
                           case MeetingsList::Status::Kind::couldntSend:
                               break;
                       }
                       // Only a failed upload gets here, as the other kinds return inside the
                       // switch. Its width covers the label and, when a retry is possible, the
                       // separator and the button text, all as one piece that is never split.
                       double width = detailWidth(label, detailFont(KitFonts::Weight::semibold));
                       if (status.canRetry) {
                           width += detailWidth(detailText(MeetingsList::separator), detailFont()) +
                                    detailWidth(detailText(isRetrying_ ? MeetingsList::retryingButton
                                                                       : MeetingsList::retryButton),
                                                detailFont(KitFonts::Weight::semibold));
                       }
                       return width;
                   },
                   [](const MeetingsList::CompanyPart& company) {
                       return detailWidth(QString::fromStdString(company.name), detailFont());
                   },
                   [&](const MeetingsList::DealPart& deal) {
                       double width = detailWidth(QString::fromStdString(deal.name), detailFont());
                       // The 4 is the gap between the deal's name and its pill. A deal without a
                       // stage measures the same in both variants.
                       if (showsStage && deal.stage) {
                           width += 4 + detailPillWidth(QString::fromStdString(*deal.stage));
                       }
                       return width;
                   },
                   [](const MeetingsList::NotePart& note) {
                       return detailWidth(QString::fromStdString(note.text), detailFont());
                   },
                   [&](const MeetingsList::CalendarPart& calendar) {
                       // The dot is the least a calendar takes. The name and the lock each bring
                       // their own gap of 4, so a private calendar without its name needs the dot
                       // plus 12.
                       double width = CalendarDot::kDiameter;
                       if (calendarNamed) {
                           width += 4 + detailWidth(QString::fromStdString(calendar.name), detailFont());
                       }
                       if (calendar.onlyMe) {
                           width += 4 + kDetailLock;
                       }
                       return width;
                   },
                   [](const MeetingsList::InternalTagPart&) {
                       return detailPillWidth(detailText(MeetingsList::internalTag));
                   }},
        part);
}

// Yields one piece per detail part with a separator between neighbours: three parts give five
// pieces. Code that walks the pieces relies on this and moves on in entry_.detail only at pieces
// that aren't separators.
MeetingsDetailLine::Layout MeetingsDetailLine::build(bool showsStage, bool calendarNamed) const {
    Layout layout{.pieces = {}, .showsStage = showsStage, .calendarNamed = calendarNamed};
    const double separator = detailWidth(detailText(MeetingsList::separator), detailFont());
    // A text can shrink to a lone ellipsis. One already narrower than that keeps its ideal width
    // as its minimum, so a minimum never exceeds its ideal.
    const double ellipsis = detailWidth(QStringLiteral("\u2026"), detailFont());
    for (std::size_t index = 0; index < entry_.detail.size(); ++index) {
        if (index > 0) {
            layout.pieces.push_back({DetailKind::separator, 3, separator, separator, separator});
        }
        const auto& part = entry_.detail[index];
        const auto kind = detailKindOf(part);
        const double ideal = partIdeal(part, showsStage, calendarNamed);
        // Only texts shorten: a status, a pill and a bare dot keep their width.
        double minimum = std::min(ideal, ellipsis);
        if (kind == DetailKind::status || kind == DetailKind::internalTag ||
            (kind == DetailKind::calendar && !calendarNamed)) {
            minimum = ideal;
        }
        // The last value is the starting width, which lets Layout::width() give the ideal total
        // before fit() has run.
        layout.pieces.push_back({kind, detailPriority(kind), ideal, minimum, ideal});
    }
    return layout;
}

// Tries the variants from richest to barest. If the full line needs 300, the line without stage
// pills 240 and the one with a bare calendar dot 180, then 250 available gives the second
// untouched, 200 gives the third untouched, and 150 gives the third with its texts cut by 30.
MeetingsDetailLine::Layout MeetingsDetailLine::layoutFor(double available) const {
    auto full = build(true, true);
    if (full.width() <= available) {
        return full;
    }
    auto named = build(false, true);
    if (named.width() > available) {
        named = build(false, false);
    }
    // Leaves the widths alone when the chosen variant already fits.
    fit(named.pieces, available);
    return named;
}

QSize MeetingsDetailLine::sizeHint() const {
    return {static_cast<int>(std::ceil(build(true, true).width())),
            static_cast<int>(std::ceil(QFontMetricsF(detailFont()).height()))};
}

QSize MeetingsDetailLine::minimumSizeHint() const {
    // A minimum width of 0 lets the parent squeeze the line below its ideal width, which is when
    // the shortening in layoutFor() comes into play. The height stays that of one text line.
    return {0, sizeHint().height()};
}

bool MeetingsDetailLine::isAnimating() const {
    return dotPulse_.state() == QAbstractAnimation::Running ||
           spinnerTurn_.state() == QAbstractAnimation::Running;
}

// Walks the pieces of the current layout up to the status, adding widths to find its left edge.
// The answer is empty when there is no status or when the status is recording or processing;
// `retry` stays a null rectangle when the upload can't be retried.
std::optional<MeetingsDetailLine::FailedStatusRects> MeetingsDetailLine::failedStatusRects() const {
    const auto layout = layoutFor(width());
    double x = 0;
    // Index into entry_.detail, which has no separators, so it lags behind the piece index.
    std::size_t part = 0;
    for (const auto& piece : layout.pieces) {
        if (piece.kind == DetailKind::status) {
            const auto* status = std::get_if<MeetingsList::Status>(&entry_.detail[part]);
            if (status == nullptr || status->kind != MeetingsList::Status::Kind::couldntSend) {
                return std::nullopt;
            }
            const double h = height();
            const double label =
                detailWidth(detailText(status->label()), detailFont(KitFonts::Weight::semibold));
            FailedStatusRects rects{QRectF(x, 0, std::min(label, piece.width), h), {}};
            if (status->canRetry) {
                // The same sum paintPart() makes while drawing: label, then separator, then button
                // text. The rectangle is cut off at the end of the piece and never gets a negative
                // width.
                const double retryX =
                    x + label + detailWidth(detailText(MeetingsList::separator), detailFont());
                const auto retry =
                    detailText(isRetrying_ ? MeetingsList::retryingButton : MeetingsList::retryButton);
                const double room = std::max(0.0, x + piece.width - retryX);
                rects.retry = QRectF(
                    retryX, 0, std::min(room, detailWidth(retry, detailFont(KitFonts::Weight::semibold))), h);
            }
            return rects;
        }
        if (piece.kind != DetailKind::separator) {
            ++part;
        }
        x += piece.width;
    }
    return std::nullopt;
}

// A null rectangle contains no point, so callers can test a click against it without asking first
// whether there is a Retry.
QRectF MeetingsDetailLine::retryRect() const {
    const auto rects = failedStatusRects();
    return rects ? rects->retry : QRectF();
}

// Must run after anything that moves or renames Retry: a new entry, a change of the retrying state
// or a new width.
void MeetingsDetailLine::placeRetryControl() {
    retryControl_->setName(retryAccessibleName());
    retryControl_->cover(retryRect());
}

void MeetingsDetailLine::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeRetryControl();
}

// calendarRect_ comes from the last paint, while the status label's rectangle is worked out on the
// spot. Until the first paint the calendar therefore has no help here.
QString MeetingsDetailLine::helpAt(const QPointF& point) const {
    if (calendarRect_.contains(point)) {
        return calendarHelp();
    }
    const auto rects = failedStatusRects();
    if (rects && rects->label.contains(point)) {
        for (const auto& part : entry_.detail) {
            if (const auto* status = std::get_if<MeetingsList::Status>(&part)) {
                return QString::fromStdString(status->reason);
            }
        }
    }
    return {};
}

QString MeetingsDetailLine::retryAccessibleName() const {
    return QStringLiteral("Retry upload of ") + QString::fromStdString(entry_.title);
}

// Gives the full name even when the line shows only the dot or a shortened name, and adds the
// words for the lock when only the user sees the calendar.
QString MeetingsDetailLine::calendarHelp() const {
    for (const auto& part : entry_.detail) {
        if (const auto* calendar = std::get_if<MeetingsList::CalendarPart>(&part)) {
            auto help = QString::fromStdString(calendar->name);
            if (calendar->onlyMe) {
                help += detailText(MeetingsList::separator) + detailText(MeetingsList::onlyYouSee);
            }
            return help;
        }
    }
    return {};
}

// Sets both loops from the entry, so calling it again after any change is enough: whichever loop
// the entry no longer needs is stopped, and without a status both are.
void MeetingsDetailLine::startMotion() {
    bool recording = false;
    bool processing = false;
    for (const auto& part : entry_.detail) {
        if (const auto* status = std::get_if<MeetingsList::Status>(&part)) {
            recording = status->kind == MeetingsList::Status::Kind::recording;
            processing = status->kind == MeetingsList::Status::Kind::processing;
        }
    }
    if (recording) {
        MeetingsMotion::startLoop(dotPulse_, this, 800, true);
    } else {
        dotPulse_.stop();
    }
    if (processing) {
        MeetingsMotion::startLoop(spinnerTurn_, this, 900, false);
    } else {
        spinnerTurn_.stop();
    }
}

void MeetingsDetailLine::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startMotion();
}

// Stopping the loops here spares a hidden line the steady repaint requests; showEvent() brings
// them back.
void MeetingsDetailLine::hideEvent(QHideEvent* event) {
    dotPulse_.stop();
    spinnerTurn_.stop();
    QWidget::hideEvent(event);
}

bool MeetingsDetailLine::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = helpAt(help->pos());
        if (tip.isEmpty()) {
            // Moving from a part with help to one without must take down the tip that is still
            // showing.
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), tip.toHtmlEscaped(), this);
        }
        // Handled in both cases, so the base class doesn't go on to deal with the tooltip request
        // itself.
        return true;
    }
    return QWidget::event(event);
}

void MeetingsDetailLine::mouseReleaseEvent(QMouseEvent* event) {
    // Takes releases that reach the line itself, with the same guard against a second retry as the
    // control's callback.
    if (!isRetrying_ && retryRect().contains(event->position())) {
        onRetry_();
        // Returning without the base class leaves the event accepted. QWidget's own handler would
        // ignore it and pass the click on to the parent.
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void MeetingsDetailLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Uses the same width as failedStatusRects(), so Retry is drawn where it can be clicked.
    const auto layout = layoutFor(width());
    const auto ink = SettingsInk::of(this);
    // Cleared on each paint so that an entry without a calendar doesn't keep the help area of the
    // one before.
    calendarRect_ = {};
    double x = 0;
    std::size_t part = 0;
    for (const auto& piece : layout.pieces) {
        const QRectF box(x, 0, piece.width, height());
        painter.save();
        // Keeps a part from running into its neighbour. The extra unit on the right matches the
        // one detailDrawText adds to its box, and the 2 above and below leave room for tall
        // glyphs.
        painter.setClipRect(box.adjusted(0, -2, 1, 2));
        if (piece.kind == DetailKind::separator) {
            detailDrawText(painter, detailText(MeetingsList::separator), detailFont(), ink.contentMuted(), x,
                           piece.width, height());
        } else {
            paintPart(painter, entry_.detail[part], box, layout.showsStage, layout.calendarNamed);
            // Advances only past real parts: for status, separator, deal the indexes used are 0
            // and 1.
            ++part;
        }
        painter.restore();
        x += piece.width;
    }
}

// Draws one part into its box from left to right. Widths come from the layout, so texts are elided
// to the room left in the box, while dots, pills and locks keep their size.
void MeetingsDetailLine::paintPart(QPainter& painter, const MeetingsList::DetailPart& part, const QRectF& box,
                                   bool showsStage, bool calendarNamed) {
    const auto ink = SettingsInk::of(this);
    const double middle = height() / 2.0;
    const double h = height();
    std::visit(
        Overloaded{
            [&](const MeetingsList::Status& status) {
                const auto label = detailText(status.label());
                double x = box.left();
                switch (status.kind) {
                    case MeetingsList::Status::Kind::recording: {
                        // The animation's value lowers the dot's opacity: 0 leaves it full, 0.5
                        // gives 0.675 of it and 1 gives 0.35. With the loop stopped, the dot is
                        // drawn at full strength.
                        const double dim = dotPulse_.state() == QAbstractAnimation::Running
                                               ? 1.0 - 0.65 * dotPulse_.currentValue().toDouble()
                                               : 1.0;
                        painter.setPen(Qt::NoPen);
                        auto dot = LibraryPalette::statusOk().resolved(this);
                        dot.setAlphaF(static_cast<float>(dot.alphaF() * dim));
                        painter.setBrush(dot);
                        painter.drawEllipse(QPointF(x + kDetailDot / 2, middle), kDetailDot / 2,
                                            kDetailDot / 2);
                        x += kDetailDot + kDetailGap;
                        detailDrawText(painter, label, detailFont(KitFonts::Weight::semibold),
                                       LibraryPalette::statusOkInk().resolved(this), x, box.right() - x, h);
                        return;
                    }
                    case MeetingsList::Status::Kind::processing: {
                        const double turn = spinnerTurn_.state() == QAbstractAnimation::Running
                                                ? spinnerTurn_.currentValue().toDouble()
                                                : 0.0;
                        painter.save();
                        // Moving the origin to the spinner's centre first makes the rotation turn
                        // the arc in place. A value of 0.25 turns it by 90 degrees.
                        painter.translate(x + kDetailSpinner / 2, middle);
                        painter.rotate(turn * 360);
                        painter.setPen(
                            QPen(ink.contentFaint(), 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
                        painter.setBrush(Qt::NoBrush);
                        // The inset of 0.75 is half the pen's width, so the stroke stays within
                        // the 8 wide spinner.
                        const QRectF arc(-kDetailSpinner / 2 + 0.75, -kDetailSpinner / 2 + 0.75,
                                         kDetailSpinner - 1.5, kDetailSpinner - 1.5);
                        // Starts at the top and, as a negative span runs clockwise in Qt, covers
                        // three quarters of the circle. The open quarter is what makes the turning
                        // visible.
                        painter.drawArc(arc, 90 * 16, -270 * 16);
                        painter.restore();
                        x += kDetailSpinner + kDetailGap;
                        detailDrawText(painter, label, detailFont(), ink.contentFaint(), x, box.right() - x,
                                       h);
                        return;
                    }
                    case MeetingsList::Status::Kind::couldntSend:
                        break;
                }
                const auto warn = LibraryPalette::statusWarnInk().resolved(this);
                // Each draw returns the width it used, which puts the separator and the button
                // text directly behind the label. This must stay in step with failedStatusRects(),
                // which measures the same sequence.
                x += detailDrawText(painter, label, detailFont(KitFonts::Weight::semibold), warn, x,
                                    box.right() - x, h);
                if (!status.canRetry) {
                    return;
                }
                x += detailDrawText(painter, detailText(MeetingsList::separator), detailFont(),
                                    ink.contentMuted(), x, box.right() - x, h);
                auto font = detailFont(KitFonts::Weight::semibold);
                // The underline marks the text as clickable, so it goes away while a retry is
                // running and clicks do nothing.
                font.setUnderline(!isRetrying_);
                const auto retry =
                    detailText(isRetrying_ ? MeetingsList::retryingButton : MeetingsList::retryButton);
                detailDrawText(painter, retry, font, warn, x, box.right() - x, h);
            },
            [&](const MeetingsList::CompanyPart& company) {
                auto colour = ink.content();
                colour.setAlphaF(colour.alphaF() * 0.8F);
                detailDrawText(painter, QString::fromStdString(company.name), detailFont(), colour,
                               box.left(), box.width(), h);
            },
            [&](const MeetingsList::DealPart& deal) {
                const bool pill = showsStage && deal.stage;
                // Room for the pill is set aside before the name is drawn, so the name can't push
                // it out of the box. `pill` also guards the reads of deal.stage, which may be
                // empty.
                const double pillWidth = pill ? 4 + detailPillWidth(QString::fromStdString(*deal.stage)) : 0;
                const double drawn =
                    detailDrawText(painter, QString::fromStdString(deal.name), detailFont(),
                                   ink.contentMuted(), box.left(), box.width() - pillWidth, h);
                if (pill) {
                    // Placed after the width actually drawn, so the gap stays 4 even if the name
                    // was elided.
                    detailDrawPill(painter, QString::fromStdString(*deal.stage), ink, box.left() + drawn + 4,
                                   h);
                }
            },
            [&](const MeetingsList::NotePart& note) {
                detailDrawText(painter, QString::fromStdString(note.text), detailFont(), ink.contentFaint(),
                               box.left(), box.width(), h);
            },
            [&](const MeetingsList::CalendarPart& calendar) {
                // Remembered for helpAt(), in the widget's own coordinates. It covers the whole
                // part: dot, name and lock.
                calendarRect_ = box;
                double x = box.left();
                CalendarDot::paint(painter, {x + CalendarDot::kDiameter / 2, middle},
                                   CalendarDot::color(calendar.colorHex, ink));
                x += CalendarDot::kDiameter + 4;
                // The lock and its gap, 12 together, are kept out of the name's room so that a
                // long name is elided before it reaches the lock.
                const double lock = calendar.onlyMe ? 4 + kDetailLock : 0;
                if (calendarNamed) {
                    x += detailDrawText(painter, QString::fromStdString(calendar.name), detailFont(),
                                        ink.contentFaint(), x, box.right() - x - lock, h) +
                         4;
                }
                if (calendar.onlyMe) {
                    detailDrawLock(painter, calendarNamed ? x : box.left() + CalendarDot::kDiameter + 4,
                                   middle, ink.contentFaint());
                }
            },
            [&](const MeetingsList::InternalTagPart&) {
                detailDrawPill(painter, detailText(MeetingsList::internalTag), ink, box.left(), h);
            }},
        part);
}

}  // namespace ruzovired
