/*
 * Paints the tray icon into an image and keeps results in two process-wide maps, one of still
 * panel images and one of breathing frames. Both are filled through the same painting routine.
 * `warmBreathFrames` has to run before `breathFrame`, which only reads its map and gives a null
 * image for a key that was not warmed. The key includes the primary screen's scale, so a change of
 * that scale needs another warm-up. Choosing a frame from the time touches no image.
 */
#include "menubar/MenuBarIcon.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>
#include <vector>

#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QScreen>

#include "library/LibraryPalette.h"
#include "menubar/MenuBarStateLook.h"
#include "menubar/OrvikMark.h"
#include "support/RawValue.h"

namespace ruzovired {

namespace {

// Seconds from 1970-01-01 to 2001-01-01, both UTC.
constexpr double iconReferenceDate = 978307200.0;
// All three are shares of the icon's height. At height 18 the pip is 6.12 points across, the gap's
// disc 8.82, and both stick out past the mark by about 2.47.
constexpr double iconPipFraction = 0.34;
constexpr double iconGapFraction = 0.49;
constexpr double iconOverhang = 0.28 * iconGapFraction;

QColor iconInkColor(MarkInk ink, ColorScheme scheme) {
    switch (ink) {
        case MarkInk::adaptiveLabel:
            return scheme == ColorScheme::light ? QColor(Qt::black) : QColor(Qt::white);
        // On a light bar the deeper inks of each colour: the mark must stand out at 3:1.
        case MarkInk::accent:
            return LibraryPalette::accentInk().resolved(scheme);
        case MarkInk::recording:
            return LibraryPalette::statusOkInk().resolved(scheme);
        case MarkInk::warn:
            return LibraryPalette::statusWarnInk().resolved(scheme);
        case MarkInk::risk:
            return LibraryPalette::statusRiskInk().resolved(scheme);
    }
    return Qt::black;
}

std::string iconNumber(double value) {
    char text[32];
    // The shortest form of a double fits easily in 32 characters. 18 comes out as "18" and becomes
    // "18.0"; 1.25 stays as it is, and so does a number written with an exponent.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    std::string number(text, end);
    if (number.find_first_of(".e") == std::string::npos)
        number += ".0";
    return number;
}

using IconFrames = std::map<std::pair<ColorScheme, std::string>, std::vector<QImage>>;

IconFrames& iconFrameCache() {
    static IconFrames cache;
    return cache;
}

// The panel's still icon per scheme, state, height and scale. The tray keeps an icon per image it
// is handed; a fresh image for every change of state would add one each time.
std::map<std::pair<ColorScheme, std::string>, QImage>& iconPanelCache() {
    static std::map<std::pair<ColorScheme, std::string>, QImage> cache;
    return cache;
}

// The disc of `diameter` whose frame shares the mark frame's bottom trailing corner, moved out by
// the overhang.
QRectF iconDisc(const QRectF& mark, double diameter, double height) {
    // Gap and pip get the same shift and so share a corner, not a centre: the cleared ring is
    // widest towards the mark and runs out at the corner.
    const double shift = iconOverhang * height;
    return QRectF(mark.right() - diameter + shift, mark.bottom() - diameter + shift, diameter, diameter);
}

QImage iconRender(MenuBarState state, double height, double scale, ColorScheme scheme,
                  std::optional<double> pinnedBreath, bool edged);

}  // namespace

QImage MenuBarIcon::render(MenuBarState state, double height, double scale, ColorScheme scheme,
                           std::optional<double> pinnedBreath) {
    return iconRender(state, height, scale, scheme, pinnedBreath, false);
}

QImage MenuBarIcon::panelImage(MenuBarState state, double height, ColorScheme scheme) {
    const double scale = screenScale();
    // The lookup inserts a null image for a new key, which the next test then fills. A failed
    // rendering stays null and is therefore tried again on the next call.
    auto& image = iconPanelCache()[std::pair(scheme, cacheKey(state, height, scale))];
    if (image.isNull())
        image = iconRender(state, height, scale, scheme, std::nullopt,
                           MenuBarStateLook::ink(state) == MarkInk::adaptiveLabel);
    return image;
}

std::optional<std::string> MenuBarIcon::symbolicName(MenuBarState state) {
    if (MenuBarStateLook::ink(state) != MarkInk::adaptiveLabel)
        return std::nullopt;
    return symbolicIconName;
}

namespace {

// The icon; `edged` first strokes the mark in the opposite of its ink, a tenth of its height wide.
QImage iconRender(MenuBarState state, double height, double scale, ColorScheme scheme,
                  std::optional<double> pinnedBreath, bool edged) {
    // Written as negated comparisons so that NaN is turned away along with zero and negative
    // sizes.
    if (!(height > 0) || !(scale > 0))
        return {};
    // Room for the pip's overhang and half a point for the smoothed edge. At height 18 the padding
    // is about 2.97 and the mark 13.95 wide, which makes about 19.89 by 23.94 points, or 40 by 48
    // pixels at scale 2.
    const double padding = iconOverhang * height + 0.5;
    const double markWidth = height * 310.0 / 400.0;
    const QSizeF points(markWidth + 2 * padding, height + 2 * padding);
    QImage image(std::max(1, int(std::ceil(points.width() * scale))),
                 std::max(1, int(std::ceil(points.height() * scale))), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    // Set before the painter starts, so that everything below is given in points and not in
    // pixels.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF mark(padding, padding, markWidth, height);
    const QColor ink = iconInkColor(MenuBarStateLook::ink(state), scheme);
    const QPainterPath shape = OrvikMark::path(OrvikMark::Crop::menuBar, mark);
    if (edged) {
        const ColorScheme opposite = scheme == ColorScheme::light ? ColorScheme::dark : ColorScheme::light;
        // The pen is centred on the outline and the fill that follows covers its inner half: at
        // height 18 a stroke of 1.8 shows 0.9 points outside the mark.
        painter.strokePath(shape, QPen(iconInkColor(MarkInk::adaptiveLabel, opposite), height / 10,
                                       Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    painter.fillPath(shape, ink);
    const MarkPip pip = MenuBarStateLook::pip(state);
    if (pip != MarkPip::none) {
        painter.setPen(Qt::NoPen);
        // This mode erases where the brush is opaque, so the gap becomes transparent and the panel
        // shows through whatever its colour. The normal mode must be back before the pip is drawn,
        // or the pip would erase too.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.setBrush(Qt::black);
        painter.drawEllipse(iconDisc(mark, iconGapFraction * height, height));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        const double phase = pinnedBreath.value_or(1.0);
        // A breathing pip goes from 0.35 at phase 0 through 0.675 at 0.5 to fully opaque at 1; a
        // steady pip ignores the phase.
        painter.setOpacity(pip == MarkPip::breathing ? 0.35 + 0.65 * phase : 1.0);
        painter.setBrush(ink);
        painter.drawEllipse(iconDisc(mark, iconPipFraction * height, height));
    }
    painter.end();
    // An image painted on keeps its paint engine, with the stroker's and rasteriser's buffers (tens
    // to hundreds of kilobytes), for as long as it lives; the icons are kept, so they are copies
    // that were never painted on.
    return image.copy();
}

}  // namespace

double MenuBarIcon::screenScale() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 2.0;
}

QImage MenuBarIcon::statusImage(MenuBarState state, double height, ColorScheme scheme) {
    return render(state, height, screenScale(), scheme);
}

std::string MenuBarIcon::cacheKey(MenuBarState state, double height, double scale) {
    return std::string(rawValue(state)) + "-" + iconNumber(height) + "-" + iconNumber(scale);
}

void MenuBarIcon::warmBreathFrames(MenuBarState state, double height, ColorScheme scheme,
                                   bool retryingFailures) {
    const double scale = screenScale();
    const auto key = std::pair(scheme, cacheKey(state, height, scale));
    auto& cache = iconFrameCache();
    // A full entry always ends the call here. A shorter one is left by a failure and is replaced
    // only when a retry is asked for.
    if (const auto found = cache.find(key);
        found != cache.end() && (found->second.size() == breathFrameCount || !retryingFailures))
        return;
    std::vector<QImage> frames;
    for (int i = 0; i < breathFrameCount; ++i) {
        // One cosine turn over the set: frame 0 has phase 1, frame 18 has 0.5 and frame 36 has 0,
        // after which it rises again, so the last frame leads back into the first without a jump.
        const double phase = (std::cos(2 * std::numbers::pi * i / breathFrameCount) + 1) / 2;
        QImage frame = render(state, height, scale, scheme, phase);
        if (frame.isNull()) {
            // One failed frame discards those already made, so an entry holds 72 images, one or
            // none, never a partial breath.
            const QImage still = statusImage(state, height, scheme);
            cache[key] = still.isNull() ? std::vector<QImage>{} : std::vector<QImage>{still};
            return;
        }
        frames.push_back(std::move(frame));
    }
    cache[key] = std::move(frames);
}

QImage MenuBarIcon::breathFrame(MenuBarState state, int frame, double height, ColorScheme scheme) {
    const auto& cache = iconFrameCache();
    const auto found = cache.find(std::pair(scheme, cacheKey(state, height, screenScale())));
    if (found == cache.end() || found->second.empty())
        return {};
    const int count = int(found->second.size());
    // The remainder of a negative number is negative in C++: -1 gives -1, and adding the count
    // makes it 71. With only the still image kept, each index gives 0.
    return found->second[std::size_t(((frame % count) + count) % count)];
}

namespace {

double iconBreathPosition(double seconds) {
    // `fmod` keeps the sign, so times before the reference date are moved up by one period: -0.6 s
    // becomes 1.8 s, which is position 54 of 72.
    double r = std::fmod(seconds, MenuBarIcon::breathPeriodSeconds);
    if (r < 0)
        r += MenuBarIcon::breathPeriodSeconds;
    return r / MenuBarIcon::breathPeriodSeconds * MenuBarIcon::breathFrameCount;
}

double iconSecondsSinceReferenceDate(MenuBarIcon::Instant at) {
    return std::chrono::duration<double>(at.time_since_epoch()).count() - iconReferenceDate;
}

}  // namespace

int MenuBarIcon::frameIndex(double seconds) {
    // A tiny negative time plus the period can round to the period itself and give position 72;
    // the cap keeps the index at 71.
    return std::min(breathFrameCount - 1, int(iconBreathPosition(seconds)));
}

int MenuBarIcon::frameIndex(Instant at) {
    return frameIndex(iconSecondsSinceReferenceDate(at));
}

double MenuBarIcon::breathPosition(Instant at) {
    return iconBreathPosition(iconSecondsSinceReferenceDate(at));
}

}  // namespace ruzovired
