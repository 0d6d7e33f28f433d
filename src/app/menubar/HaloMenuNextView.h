#pragma once

#include <QtCore/QRectF>
#include <QtCore/QString>

#include "menubar/HaloMenuMeetings.h"

class QPainter;
class QWidget;

namespace ruzovired {

// The next meeting's card in the status menu, drawn by its popup: the live starts line after a
// dot, the title cut at the end, the time range and platform, and "›" when the meeting offers
// recording; highlighted it turns to white on the accent fill. 300 px wide, its height fixed when
// built. Main thread only.
class HaloMenuNextView {
  public:
    using Instant = HaloMenuMeetings::Instant;

    HaloMenuNextView(HaloMenuMeetings::Next next, Instant now);

    void setNow(Instant now) { now_ = now; }
    QString startsText() const;
    static int height();
    // Draws the card into its rectangle, in the colours of the scheme the widget draws in.
    void paint(QPainter& painter, const QRectF& rect, const QWidget* scheme, bool highlighted) const;

  private:
    HaloMenuMeetings::Next next_;
    Instant now_;
};

}  // namespace ruzovired
