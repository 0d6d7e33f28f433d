/*
 * Measures a status block once and then paints it from the stored positions. The constructor takes
 * the block, forms the clock text and calls layOut, which walks down a running y and records the
 * top of each text and box plus the total height. paint reuses those positions and the same inset
 * constants, so a change to the geometry in one must be matched in the other. setNow replaces only
 * the clock text, which can change freely because its row has a fixed height.
 */
#include "menubar/HaloMenuStatusView.h"

#include <algorithm>
#include <cmath>

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>

#include "consent/DisclosureText.h"
#include "health/ElapsedFormatter.h"
#include "library/LibraryPalette.h"
#include "menubar/HaloMenuFonts.h"

namespace ruzovired {

namespace {

// Logical pixels within a block 300 wide. The insets leave 272 for boxes, the indent leaves 256
// for the headline and detail lines, and the box padding leaves 254 for the text of a note.
constexpr double statusInset = 14;
constexpr double statusTop = 6;
constexpr double statusBottom = 7;
constexpr double statusWidth = 300;
constexpr double statusColumnSpacing = 4;
constexpr double statusDetailIndent = 16;
constexpr double statusDetailSpacing = 2;
constexpr double statusDot = 8;
constexpr double statusBoxInsetX = 9;
constexpr double statusBoxInsetY = 7;
constexpr double statusBoxGap = 4;

const AdaptiveColor& haloMenuDotColor(HaloMenuStatus::Dot dot) {
    switch (dot) {
        case HaloMenuStatus::Dot::accent:
            return LibraryPalette::accent();
        case HaloMenuStatus::Dot::ok:
            return LibraryPalette::statusOk();
        case HaloMenuStatus::Dot::warn:
            return LibraryPalette::statusWarn();
        case HaloMenuStatus::Dot::risk:
            return LibraryPalette::statusRisk();
        default:
            return LibraryPalette::contentFaint();
    }
}

const AdaptiveColor& haloMenuToneColor(HaloMenuStatus::Tone tone) {
    switch (tone) {
        case HaloMenuStatus::Tone::warn:
            return LibraryPalette::statusWarnInk();
        case HaloMenuStatus::Tone::risk:
            return LibraryPalette::statusRiskInk();
        default:
            return LibraryPalette::contentMuted();
    }
}

const QFont& statusClockFont() {
    return HaloMenuFonts::font(HaloMenuFonts::Role::clock);
}

}  // namespace

// The clock text must be set before layOut, which reserves a row only if there is one. The body
// reads status_ because the parameter has been moved from.
HaloMenuStatusView::HaloMenuStatusView(HaloMenuStatus status, Instant now) : status_(std::move(status)) {
    if (const auto line = clockLine(status_, now))
        clock_ = QString::fromStdString(*line);
    layOut();
}

void HaloMenuStatusView::layOut() {
    const double inner = statusWidth - 2 * statusInset;
    const double detailWidth = inner - statusDetailIndent;
    double y = statusTop;
    headline_ = HaloMenuTextBlock(QString::fromStdString(status_.headline),
                                  HaloMenuFonts::font(HaloMenuFonts::Role::title), detailWidth);
    // The row is never shorter than the dot, so an empty or very small headline still leaves room
    // for it.
    headlineHeight_ = std::max(statusDot, headline_.height());
    y += headlineHeight_;
    bool detail = false;
    // Must be called before a top is recorded. The first detail, clock or line, sits 4 below the
    // headline, and each later one sits 2 below its predecessor.
    const auto nextDetail = [&] {
        y += detail ? statusDetailSpacing : statusColumnSpacing;
        detail = true;
    };
    if (clock_) {
        nextDetail();
        clockTop_ = y;
        // Measured once and kept for the life of the process, so it relies on the clock font
        // staying the same.
        static const int clockHeight = QFontMetrics(statusClockFont()).height();
        clockHeight_ = clockHeight;
        y += clockHeight_;
    }
    const QFont& lineFont = HaloMenuFonts::font(HaloMenuFonts::Role::detail);
    for (const auto& line : status_.lines) {
        nextDetail();
        lines_.push_back(
            {HaloMenuTextBlock(QString::fromStdString(line.text), lineFont, detailWidth), y, line.tone});
        y += lines_.back().text.height();
    }
    const QFont& boxFont = HaloMenuFonts::font(HaloMenuFonts::Role::note);
    const double boxText = inner - 2 * statusBoxInsetX;
    // Leaves a gap of 8 above each box and stores the box's outer top, not the text's. The height
    // is read from the stored copy because the parameter has been moved into it.
    const auto addBox = [&](HaloMenuTextBlock text) {
        y += statusColumnSpacing + statusBoxGap;
        boxes_.push_back({std::move(text), y});
        y += statusBoxInsetY * 2 + boxes_.back().text.height();
    };
    if (status_.showsStandingDisclosure)
        addBox(HaloMenuTextBlock(emphasised(DisclosureText::panelStanding), boxFont, boxText));
    if (status_.claim)
        addBox(HaloMenuTextBlock(QString::fromStdString(*status_.claim), boxFont, boxText));
    height_ = int(std::ceil(y + statusBottom));
}

// A block built without a clock has no reserved row, so it ignores new times. The text moves
// whether or not clockTicks is set; that choice is left to the caller.
void HaloMenuStatusView::setNow(Instant now) {
    if (!clock_)
        return;
    if (const auto line = clockLine(status_, now))
        clock_ = QString::fromStdString(*line);
}

// Works in coordinates local to the rectangle's corner. The save and restore pair keeps the shift,
// pen, brush and font from leaking into the caller's later drawing.
void HaloMenuStatusView::paint(QPainter& painter, const QRectF& rect, const QWidget* scheme) const {
    painter.save();
    painter.translate(rect.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    const double textLeft = statusInset + statusDetailIndent;
    painter.setPen(Qt::NoPen);
    painter.setBrush(haloMenuDotColor(status_.dot).resolved(scheme));
    // Centres the dot on the headline's full height, rounded down to a whole offset: a height of
    // 17 gives 4.5, drawn at 4.
    painter.drawEllipse(
        QRectF(statusInset, statusTop + std::floor((headlineHeight_ - statusDot) / 2), statusDot, statusDot));
    headline_.draw(painter, QPointF(textLeft, statusTop + (headlineHeight_ - headline_.height()) / 2),
                   LibraryPalette::content().resolved(scheme));
    const double detailWidth = statusWidth - 2 * statusInset - statusDetailIndent;
    if (clock_) {
        const QFont& font = statusClockFont();
        painter.setFont(font);
        painter.setPen(LibraryPalette::contentMuted().resolved(scheme));
        painter.drawText(QRectF(textLeft, clockTop_, detailWidth, clockHeight_),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         fittedClockLine(*clock_, status_.recordingTitle, font, int(detailWidth)));
    }
    for (const auto& line : lines_)
        line.text.draw(painter, QPointF(textLeft, line.top), haloMenuToneColor(line.tone).resolved(scheme));
    for (const auto& box : boxes_) {
        const QRectF fill(statusInset, box.top, statusWidth - 2 * statusInset,
                          box.text.height() + 2 * statusBoxInsetY);
        // The pen is cleared again because the clock text may have set one, which would outline
        // the box.
        painter.setPen(Qt::NoPen);
        painter.setBrush(LibraryPalette::menuGlassFill().resolved(scheme));
        painter.drawRoundedRect(fill, 8, 8);
        box.text.draw(painter, fill.topLeft() + QPointF(statusBoxInsetX, statusBoxInsetY),
                      LibraryPalette::contentMuted().resolved(scheme));
    }
    painter.restore();
}

std::optional<std::string> HaloMenuStatusView::clockLine(const HaloMenuStatus& status, Instant now) {
    if (!status.clockStartedAt)
        return std::nullopt;
    // The cast drops fractions, so 65.9 seconds reads as 65. An empty title is treated like a
    // missing one, which avoids a leading separator.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(now - *status.clockStartedAt).count();
    const std::string time = ElapsedFormatter::string(seconds < 0 ? 0 : seconds);
    if (status.recordingTitle && !status.recordingTitle->empty())
        return *status.recordingTitle + " \u00b7 " + time;
    return time;
}

QString HaloMenuStatusView::fittedClockLine(const QString& line, const std::optional<std::string>& title,
                                            const QFont& font, int width) {
    const QFontMetrics metrics(font);
    const QString titleText = title ? QString::fromStdString(*title) : QString();
    // A line that fits comes back unchanged. One without a title, or not starting with it, is
    // shortened at its end as a whole, since there is no title part to cut.
    if (metrics.horizontalAdvance(line) <= width || titleText.isEmpty() || !line.startsWith(titleText))
        return metrics.elidedText(line, Qt::ElideRight, width);
    // The remainder keeps the separator with the time. If the width is 256 and that part takes 40,
    // the title is shortened to 216.
    const QString time = line.mid(titleText.size());
    return metrics.elidedText(titleText, Qt::ElideRight, width - metrics.horizontalAdvance(time)) + time;
}

}  // namespace ruzovired
