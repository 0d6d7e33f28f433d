#include "menubar/HaloMenuStatusView.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include "chrome/KitFonts.h"
#include "consent/DisclosureText.h"
#include "halo/cards/shared/Emphasis.h"
#include "health/ElapsedFormatter.h"
#include "library/LibraryPalette.h"
#include "menubar/HaloMenuLabels.h"

namespace ruzovired {

namespace {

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

// The 8 px dot before the headline.
class HaloMenuStatusDot final : public QWidget {
  public:
    HaloMenuStatusDot(AdaptiveColor color, QWidget* parent) : QWidget(parent), color_(std::move(color)) {
        setFixedSize(8, 8);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_.resolved(this));
        painter.drawEllipse(rect());
    }

  private:
    AdaptiveColor color_;
};

// A boxed note: 11.5 px muted text on the menu's glass fill, 8 px corners.
class HaloMenuStatusBox final : public QWidget {
  public:
    HaloMenuStatusBox(QLabel* label, QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(9, 7, 9, 7);
        layout->addWidget(label);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(LibraryPalette::menuGlassFill().resolved(this));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

}  // namespace

HaloMenuStatusView::HaloMenuStatusView(HaloMenuStatus status, Instant now, QWidget* parent)
    : QWidget(parent), status_(std::move(status)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 6, 14, 7);
    column->setSpacing(4);
    auto* headline = new QHBoxLayout;
    headline->setSpacing(8);
    headline->addWidget(new HaloMenuStatusDot(haloMenuDotColor(status_.dot), this), 0, Qt::AlignVCenter);
    headline->addWidget(
        HaloMenuLabels::wrapping(status_.headline, KitFonts::font(12.5, KitFonts::Weight::semibold),
                                 LibraryPalette::content(), this),
        1);
    column->addLayout(headline);
    auto* detail = new QVBoxLayout;
    detail->setContentsMargins(16, 0, 0, 0);
    detail->setSpacing(2);
    if (const auto line = clockLine(status_, now)) {
        clock_ = HaloMenuLabels::plain(*line, KitFonts::monospacedDigits(12), LibraryPalette::contentMuted(),
                                       this, Qt::ElideRight, 256);
        detail->addWidget(clock_);
    }
    for (const auto& line : status_.lines)
        detail->addWidget(
            HaloMenuLabels::wrapping(line.text, KitFonts::font(12), haloMenuToneColor(line.tone), this));
    column->addLayout(detail);
    if (status_.showsStandingDisclosure) {
        auto* label =
            HaloMenuLabels::wrapping("", KitFonts::font(11.5), LibraryPalette::contentMuted(), this);
        label->setTextFormat(Qt::RichText);
        label->setText(emphasisedHtml(emphasised(DisclosureText::panelStanding)));
        column->addSpacing(4);
        column->addWidget(new HaloMenuStatusBox(label, this));
    }
    if (status_.claim) {
        column->addSpacing(4);
        column->addWidget(
            new HaloMenuStatusBox(HaloMenuLabels::wrapping(*status_.claim, KitFonts::font(11.5),
                                                           LibraryPalette::contentMuted(), this),
                                  this));
    }
    setFixedWidth(300);
}

void HaloMenuStatusView::setNow(Instant now) {
    if (!clock_)
        return;
    if (const auto line = clockLine(status_, now))
        clock_->setText(QString::fromStdString(*line));
}

QString HaloMenuStatusView::clockText() const {
    return clock_ ? clock_->text() : QString();
}

std::optional<std::string> HaloMenuStatusView::clockLine(const HaloMenuStatus& status, Instant now) {
    if (!status.clockStartedAt)
        return std::nullopt;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(now - *status.clockStartedAt).count();
    const std::string time = ElapsedFormatter::string(seconds < 0 ? 0 : seconds);
    if (status.recordingTitle && !status.recordingTitle->empty())
        return *status.recordingTitle + " \u00b7 " + time;
    return time;
}

}  // namespace ruzovired
