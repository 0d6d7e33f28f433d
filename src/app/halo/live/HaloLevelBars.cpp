/*
 * Readings are boiled down to three steps, and only a change of those steps leads to new drawing:
 * setReadings first offers the change to frames_ and falls back to a repaint. paintEvent derives
 * the same steps from the stored readings and blits one cached image per bar. The accessible name
 * follows separately, as its words can change while the steps stay equal.
 */
#include "halo/live/HaloLevelBars.h"

#include <algorithm>
#include <cmath>

#include <map>
#include <tuple>

#include <QtGui/QPainter>
#include <QtGui/QPixmap>

#include "appearance/AppearanceService.h"

#include "chrome/KitShapes.h"
#include "health/ChannelLevelScale.h"
#include "library/LibraryPalette.h"

namespace ruzovired {
namespace {

constexpr double kLevelBarsCornerRadius = 1.5;
constexpr double kLevelBarsTrackOpacity = 0.45;

std::string levelBarsPhrase(const ChannelReading& reading, const std::string& name) {
    if (reading.kind() == ChannelReading::Kind::silent) {
        return name + " silent";
    }
    if (ChannelLevelScale::step(reading) >= 1) {
        return name + " live";
    }
    return name + " not being measured";
}

// One bar at a step, drawn once per scheme and pixel ratio: the meter repaints up to 20 times a
// second, and blitting three small images costs far less than filling six rounded paths.
const QPixmap& levelBarImage(int step, const QWidget* widget, qreal ratio) {
    namespace P = LibraryPalette;
    // Entries are never removed, and a std::map keeps references valid as it grows, so the
    // returned reference stays good.
    static std::map<std::tuple<int, bool, qreal>, QPixmap> images;
    const bool light = AppearanceService::drawsLight(widget);
    // The first lookup of a key inserts a null pixmap, which the test below takes as not yet
    // drawn.
    auto& image = images[{step, light, ratio}];
    if (!image.isNull()) {
        return image;
    }
    const auto scheme = light ? ColorScheme::light : ColorScheme::dark;
    // Rounded up so no part of a bar is cut off: at ratio 1.5 the 3 × 14 bar needs 4.5 × 21 pixels
    // and gets 5 × 21.
    image = QPixmap(QSize(static_cast<int>(std::ceil(HaloLevelBars::kBarWidth * ratio)),
                          static_cast<int>(std::ceil(HaloLevelBars::kBarHeight * ratio))));
    image.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined, and the pixels outside the rounded corners must stay
    // see-through.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = HaloLevelBars::kBarWidth;
    const double height = HaloLevelBars::kBarHeight;
    painter.fillPath(KitShapes::roundedRect(QRectF(0, 0, width, height), kLevelBarsCornerRadius),
                     P::contentFaint().withOpacity(kLevelBarsTrackOpacity).resolved(scheme));
    const double fill = HaloLevelBars::fillHeight(step);
    const AdaptiveColor& ink = step >= 1 ? P::content() : P::contentFaint();
    // The fill grows from the bottom: at step 2 it is 7 high and starts at 7.
    painter.fillPath(KitShapes::roundedRect(QRectF(0, height - fill, width, fill), kLevelBarsCornerRadius),
                     ink.resolved(scheme));
    return image;
}

// One frame of the bars' area per combination of the three steps.
int framesKey(const std::array<int, 3>& steps) {
    // The steps act as digits in this base, so no two combinations share a key: with steps up to 4
    // the base is 5, and 1, 3, 3 gives (1 * 5 + 3) * 5 + 3 = 43.
    constexpr int kStepValues = ChannelLevelScale::steps + 1;
    return (steps[0] * kStepValues + steps[1]) * kStepValues + steps[2];
}

}  // namespace

HaloLevelBars::HaloLevelBars(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QString::fromStdString(accessibilityLabel(std::nullopt)));
}

void HaloLevelBars::setReadings(const std::optional<VUMeterReadings>& readings) {
    if (readings == readings_) {
        return;
    }
    // Compared before readings_ is overwritten, while the old steps can still be worked out.
    const bool stepsChange = steps(readings) != steps(readings_);
    const std::string label = accessibilityLabel(readings);
    readings_ = readings;
    if (accessibleName().toStdString() != label) {
        setAccessibleName(QString::fromStdString(label));
    }
    if (stepsChange && !frames_.show(framesKey(steps(readings_)))) {
        update();
    }
}

std::array<int, 3> HaloLevelBars::steps(const std::optional<VUMeterReadings>& readings) {
    if (!readings) {
        return {0, 0, 0};
    }
    const int me = ChannelLevelScale::step(readings->me);
    const int them = ChannelLevelScale::step(readings->them);
    return {me, them, std::max(me, them)};
}

double HaloLevelBars::fillHeight(int step) {
    // Steps above the scale's top are capped: step 3 gives 3 * 0.25 * 14 = 10.5, and step 0 the
    // floor.
    return step >= 1 ? std::min(step, ChannelLevelScale::steps) * 0.25 * kBarHeight : kFloorHeight;
}

std::string HaloLevelBars::accessibilityLabel(const std::optional<VUMeterReadings>& readings) {
    if (!readings) {
        return "Levels, no reading yet";
    }
    return "Levels, " + levelBarsPhrase(readings->me, "your mic") + ", " +
           levelBarsPhrase(readings->them, "call");
}

QSize HaloLevelBars::sizeHint() const {
    // 3 * 3 + 2 * 2.5 = 14 wide, so the area is 14 × 14.
    return {static_cast<int>(std::ceil(3 * kBarWidth + 2 * kBarSpacing)), static_cast<int>(kBarHeight)};
}

void HaloLevelBars::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double top = (height() - kBarHeight) / 2;
    const auto barSteps = steps(readings_);
    for (std::size_t bar = 0; bar < barSteps.size(); ++bar) {
        const double left = static_cast<double>(bar) * (kBarWidth + kBarSpacing);
        painter.drawPixmap(QPointF(left, top), levelBarImage(barSteps[bar], this, devicePixelRatioF()));
    }
}

}  // namespace ruzovired
