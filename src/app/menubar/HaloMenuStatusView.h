#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QtCore/QRectF>
#include <QtCore/QString>

#include "menubar/HaloMenuStatus.h"
#include "menubar/HaloMenuTextBlock.h"

class QPainter;
class QWidget;

namespace ruzovired {

// One status block at the top of the status menu, drawn by its popup: the dot and headline, the
// recording's clock line, the detail lines in their tones (wrapping within 300 px), and the boxed
// notes (the standing disclosure with its emphasis, the claim verbatim). Measured once when built;
// `setNow` moves the clock line only. Main thread only.
class HaloMenuStatusView {
  public:
    using Instant = HaloMenuStatus::Instant;

    HaloMenuStatusView(HaloMenuStatus status, Instant now);

    void setNow(Instant now);
    QString clockText() const { return clock_.value_or(QString()); }
    int height() const { return height_; }
    // Draws the block into its rectangle, in the colours of the scheme the widget draws in.
    void paint(QPainter& painter, const QRectF& rect, const QWidget* scheme) const;

    // "<title> · 1:05", or the time alone; nothing without a clock start. A start in the future
    // reads "0:00".
    static std::optional<std::string> clockLine(const HaloMenuStatus& status, Instant now);
    // The clock line as it fits in `width` pixels of `font`: a long title gives way with an ellipsis
    // and the elapsed time after it always shows.
    static QString fittedClockLine(const QString& line, const std::optional<std::string>& title,
                                   const QFont& font, int width);

  private:
    struct Placed {
        HaloMenuTextBlock text;
        double top = 0;
        HaloMenuStatus::Tone tone = HaloMenuStatus::Tone::plain;
    };
    struct Box {
        HaloMenuTextBlock text;
        double top = 0;
    };

    void layOut();

    HaloMenuStatus status_;
    std::optional<QString> clock_;
    HaloMenuTextBlock headline_;
    double headlineHeight_ = 0;
    double clockTop_ = 0;
    int clockHeight_ = 0;
    std::vector<Placed> lines_;
    std::vector<Box> boxes_;
    int height_ = 0;
};

}  // namespace ruzovired
