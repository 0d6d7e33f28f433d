/*
 * Draws a two-segment control and reports taps without acting on them. A tap leaves the checked
 * state as it was and goes to `onChange_` with the segment's value; the owner answers with
 * `setValue`, which is what moves the selection. The widget paints the track, and the segments,
 * its child buttons, paint their pill and label on top.
 */
#include "settings/calendars/SharingChoice.h"

#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QHBoxLayout>

#include "chrome/KitFonts.h"
#include "settings/calendars/VisibleCalendarsCard.h"
#include "settings/kit/SettingsInk.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {

namespace {

// One segment: its label on its own fill. Checked means selected; a tap never changes that.
class SharingSegmentButton final : public QAbstractButton {
  public:
    SharingSegmentButton(const QString& label, const QString& help, QWidget* parent)
        : QAbstractButton(parent) {
        setText(label);
        setToolTip(help);
        setAccessibleName(label);
        setCheckable(true);
        // Reached with the Tab key; a mouse click doesn't take the keyboard focus.
        setFocusPolicy(Qt::TabFocus);
    }

    QSize sizeHint() const override {
        // Measured in semibold even when the label is drawn in regular, so the size stays the same
        // as the selection moves. The extra 16 and 6 leave 8 at each side and 3 above and below.
        const QFontMetricsF metrics(font(true));
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 16,
                static_cast<int>(std::ceil(metrics.height())) + 6};
    }

  protected:
    // A tap keeps the segment's state: only the owner's `setValue` moves the selection.
    void nextCheckState() override { setChecked(isChecked()); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto ink = SettingsInk::of(this);
        if (isChecked()) {
            QPainterPath pill;
            pill.addRoundedRect(QRectF(rect()), SharingChoice::kSegmentRadius, SharingChoice::kSegmentRadius);
            painter.fillPath(pill, ink.surface());
        }
        painter.setFont(font(isChecked()));
        painter.setPen(isChecked() ? ink.content() : ink.contentMuted());
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }

  private:
    static QFont font(bool selected) {
        return KitFonts::font(11.76, selected ? KitFonts::Weight::semibold : KitFonts::Weight::regular);
    }
};

QString sharingChoiceText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

SharingChoice::SharingChoice(CalendarSharing value, std::function<void(CalendarSharing)> onChange,
                             QWidget* parent)
    : QWidget(parent), value_(value), onChange_(std::move(onChange)) {
    auto* row = new QHBoxLayout(this);
    // The inset of 2 makes the corners concentric: track radius 7 less 2 is the segment radius 5.
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    onlyMe_ = new SharingSegmentButton(QStringLiteral("Only me"),
                                       sharingChoiceText(VisibleCalendarsCard::onlyMeHelp), this);
    team_ = new SharingSegmentButton(QStringLiteral("Team"),
                                     sharingChoiceText(VisibleCalendarsCard::teamHelp), this);
    row->addWidget(onlyMe_);
    row->addWidget(team_);
    for (const auto sharing : {CalendarSharing::onlyMe, CalendarSharing::team}) {
        // `clicked` comes from user taps and not from `setChecked`, so `setValue` never calls back
        // into `onChange_`.
        connect(&segment(sharing), &QAbstractButton::clicked, this, [this, sharing] {
            // Tested first because calling an empty `std::function` throws.
            if (hookInstalledOrLogged(onChange_, "a sharing segment's tap")) {
                onChange_(sharing);
            }
        });
    }
    // Needs both buttons to exist, as it dereferences them.
    setValue(value);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QAbstractButton& SharingChoice::segment(CalendarSharing sharing) const {
    return sharing == CalendarSharing::onlyMe ? *onlyMe_ : *team_;
}

// Sets both segments each time, so exactly one is checked. Nothing is reported to the owner.
void SharingChoice::setValue(CalendarSharing value) {
    value_ = value;
    onlyMe_->setChecked(value == CalendarSharing::onlyMe);
    team_->setChecked(value == CalendarSharing::team);
    update();
}

void SharingChoice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    auto track = SettingsInk::of(this).borderStrong();
    // Halves the ink's own alpha instead of setting a fixed one, so an ink that is already
    // translucent gets fainter still.
    track.setAlphaF(track.alphaF() * 0.5F);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kTrackRadius, kTrackRadius);
    painter.fillPath(shape, track);
}

}  // namespace ruzovired
