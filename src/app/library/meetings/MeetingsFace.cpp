/*
 * Draws one attendee's initials in a tinted circle. The widget's own painting and outside callers
 * share the static paint, so a lone face and a stacked one look alike.
 */
#include "library/meetings/MeetingsFace.h"

#include <QtGui/QPainter>

#include "chrome/KitFonts.h"
#include "library/LibraryPalette.h"
#include "library/MeetingsList.h"
#include "library/marks/IdentityRamp.h"
#include "meetings/people/MeetingPeople.h"

namespace ruzovired {

MeetingsFace::MeetingsFace(std::string name, int size, QWidget* parent)
    : QWidget(parent), name_(std::move(name)) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

// The painter is saved and restored, so a caller drawing several faces in a loop keeps its own
// pen, brush, font and hints.
void MeetingsFace::paint(QPainter& painter, const QRectF& frame, const std::string& name, bool dark) {
    const auto tint = IdentityRamp::tint(MeetingsList::identityRampIndex(name), dark);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint.bg);
    // The ellipse fills the whole frame, so only a square frame gives a circle.
    painter.drawEllipse(frame);
    painter.setPen(tint.fg);
    painter.setFont(KitFonts::font(8, KitFonts::Weight::bold));
    painter.drawText(frame, Qt::AlignCenter, QString::fromStdString(MeetingPeople::initials(name)));
    painter.restore();
}

void MeetingsFace::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), name_, !LibraryPalette::drawsLight(this));
}

}  // namespace ruzovired
