/*
 * Finds text that is cut, elided or without a glyph, ink too faint for what lies behind it, and
 * switched-off controls that look switched on. A view is first painted into an engine that draws
 * nothing and keeps the boxes, clips and inks of texts, small pictures and control shapes. The
 * fault functions then set those records, in the view's points, against a real picture of the same
 * view, in pixels, to learn the colour behind each ink. For switched-off controls both are made
 * again with the controls enabled, and the two paintings are compared.
 */
#include "app/snapshot/SceneTextAudit.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <utility>

#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtGui/QImage>
#include <QtGui/QPaintDevice>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPolygonF>
#include <QtGui/QRawFont>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractSlider>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QWidget>

#include "chrome/KitContrast.h"
#include "chrome/KitResources.h"

namespace ruzovired::testing {
namespace {

// WCAG's large text: 18 points, or 14 points bold, as pixels of a 96 dpi screen.
constexpr double kLargeTextPixels = 24;
// 14 points are 14 × 96 / 72 = 18.667 pixels; the bar sits a hair lower so that rounding does not
// turn 14 point bold into body text.
constexpr double kLargeBoldTextPixels = 18.66;
// A picture up to this size in points, drawn in one colour, is a glyph.
constexpr double kGlyphSide = 40;

// The widget a painter paints for: the toolkit's painter keeps the widget as its device while it
// draws into another.
const QWidget* paintedWidget(const QPainter& painter) {
    // Null when the painter's device is no widget, which the callers take as enabled, undimmed and
    // outside any control.
    return dynamic_cast<const QWidget*>(painter.device());
}

bool paintsForDisabledWidget(const QPainter& painter) {
    const auto* widget = paintedWidget(painter);
    // isEnabled() is also false when only a widget around this one is switched off, so a label in
    // a disabled button counts as disabled.
    return widget != nullptr && !widget->isEnabled();
}

// A widget a person operates: a button, a slider, a box to pick from, whether the toolkit made it
// or it only says so to assistive technology.
bool isControl(QWidget& widget) {
    if (qobject_cast<QAbstractButton*>(&widget) != nullptr ||
        qobject_cast<QAbstractSlider*>(&widget) != nullptr || qobject_cast<QComboBox*>(&widget) != nullptr) {
        return true;
    }
    // Custom widgets match none of the classes above, so the role they announce decides; without
    // an accessible interface the widget is no control.
    const QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
    if (accessible == nullptr) {
        return false;
    }
    switch (accessible->role()) {
        case QAccessible::PushButton:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ComboBox:
        case QAccessible::Slider:
        case QAccessible::SpinBox:
        case QAccessible::ButtonDropDown:
        case QAccessible::ButtonMenu:
            return true;
        default:
            return false;
    }
}

// The opacity of the dimming effects a view's widgets carry, folded into the ink of what they
// paint: the checks paint with the effects off, since an effect paints its widget into a picture
// the checks cannot read.
class DimmingEffects {
  public:
    explicit DimmingEffects(QWidget& view) {
        // findChildren leaves out the view itself, whose own effect dims everything below it, so
        // the view is added by hand.
        auto widgets = view.findChildren<QWidget*>();
        widgets.push_back(&view);
        for (QWidget* widget : widgets) {
            auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
            // An effect that is already off is neither counted nor held, so the destructor does
            // not switch on something that was off before.
            if (effect != nullptr && effect->isEnabled()) {
                opacities_[widget] = effect->opacity();
                effect->setEnabled(false);
                held_.emplace_back(effect);
            }
        }
    }
    ~DimmingEffects() {
        for (const auto& effect : held_) {
            // The pointer has become null if the effect was deleted in the meantime.
            if (effect) {
                effect->setEnabled(true);
            }
        }
    }
    DimmingEffects(const DimmingEffects&) = delete;
    DimmingEffects& operator=(const DimmingEffects&) = delete;

    // Multiplies the opacities from the widget up through its parents, since nested effects dim
    // one another's result: 0.5 inside 0.4 gives 0.2. Widgets without a recorded effect, and a
    // null widget, leave the factor at 1.
    double opacityOver(const QWidget* widget) const {
        double opacity = 1;
        for (; widget != nullptr; widget = widget->parentWidget()) {
            const auto found = opacities_.find(widget);
            if (found != opacities_.end()) {
                opacity *= found->second;
            }
        }
        return opacity;
    }

  private:
    std::map<const QWidget*, double> opacities_;
    std::vector<QPointer<QGraphicsOpacityEffect>> held_;
};

// The one colour of a tinted picture, at its fullest coverage; nothing when it holds more than one
// colour (a photograph, an avatar, a platter's cache).
std::optional<QColor> singleInk(const QImage& image) {
    // This format keeps colours unmultiplied by alpha, so a half-covered edge pixel still shows
    // the tint itself, and each pixel can be read as one QRgb.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    std::optional<QColor> fullest;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const QColor colour = QColor::fromRgba(line[x]);
            // Pixels less than about half covered are passed over, as their colour is imprecise. A
            // picture with nothing stronger gives no ink at all.
            if (colour.alpha() < 128) {
                continue;
            }
            if (!fullest) {
                fullest = colour;
                continue;
            }
            // Allows 8 steps a channel for rounding: 100 and 108 are one colour, 100 and 109 are
            // two, and the picture is then no glyph.
            const auto apart = [](int a, int b) { return std::abs(a - b) > 8; };
            if (apart(colour.red(), fullest->red()) || apart(colour.green(), fullest->green()) ||
                apart(colour.blue(), fullest->blue())) {
                return std::nullopt;
            }
            if (colour.alpha() > fullest->alpha()) {
                fullest = colour;
            }
        }
    }
    return fullest;
}

// Keeps each text item and each glyph picture with its box and the region the painter may draw
// into; draws nothing.
class TextKeepingEngine final : public QPaintEngine {
  public:
    TextKeepingEngine(QWidget& view, const DimmingEffects& dimming)
        : QPaintEngine(QPaintEngine::AllFeatures),
          view_(view),
          dimming_(dimming),
          dotsPerInch_(view.logicalDpiY()) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return QPaintEngine::User; }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF& rect, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags) override {
        // Boxes are kept in device coordinates. The device has a pixel ratio of 1, so these are
        // the view's own points.
        const QRectF box = painter()->deviceTransform().mapRect(rect);
        if (box.width() > kGlyphSide || box.height() > kGlyphSide || box.isEmpty()) {
            return;
        }
        // Only the part of the picture that is drawn is examined, so a neighbour in a shared sheet
        // cannot add a second colour.
        const auto ink = singleInk(image.copy(source.toAlignedRect()));
        if (!ink) {
            return;
        }
        readables_.glyphs.push_back(PaintedGlyph{box, clipOf(), laidInk(*ink)});
    }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath& path) override { keepOutline(path.boundingRect()); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        // An open line encloses nothing, so it is kept neither as an outline nor as a fill.
        if (mode != PolylineMode) {
            keepOutline(QPolygonF(QList<QPointF>(points, points + count)).boundingRect());
        }
    }
    void drawRects(const QRectF* rects, int count) override {
        for (int i = 0; i < count; ++i) {
            keepOutline(rects[i]);
        }
    }
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF& rect) override { keepOutline(rect); }
    void drawPoints(const QPointF*, int) override {}

    void drawTextItem(const QPointF& origin, const QTextItem& item) override {
        const QTransform toDevice = painter()->deviceTransform();
        // The origin lies on the baseline, so the box starts one ascent above it: at y 20 with
        // ascent 12 and descent 3 it runs from 8 to 23.
        const QRectF logical(origin.x(), origin.y() - item.ascent(), item.width(),
                             item.ascent() + item.descent());
        const QFont font = item.font();
        // A font set in points has no pixel size, so it is converted at the view's resolution: 18
        // points at 96 dpi are 24 pixels, just large text.
        const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * dotsPerInch_ / 72;
        const bool large =
            pixels >= kLargeTextPixels || (pixels >= kLargeBoldTextPixels && font.weight() >= QFont::Bold);
        readables_.texts.push_back(PaintedText{item.text(), toDevice.mapRect(logical), clipOf(),
                                               laidInk(painter()->pen().color()), large,
                                               paintsForDisabledWidget(*painter()), controlNumber()});
    }

    // Hands the records over and leaves the engine with empty ones.
    PaintedReadables take() { return std::exchange(readables_, {}); }

  private:
    QColor laidInk(QColor ink) const {
        // The ink's alpha, the painter's opacity and the effects' opacity multiply: an opaque ink
        // painted at 0.5 under an effect of 0.4 is recorded at 0.2.
        ink.setAlphaF(static_cast<float>(ink.alphaF() * painter()->opacity() *
                                         dimming_.opacityOver(paintedWidget(*painter()))));
        return ink;
    }

    // The number of the control the painting widget belongs to, itself or the nearest widget
    // around it within the view; -1 outside any control.
    int controlNumber() {
        QWidget* widget = const_cast<QWidget*>(paintedWidget(*painter()));
        // The view is the last widget looked at; its own parents do not count, even if one of them
        // is a control.
        for (; widget != nullptr; widget = widget == &view_ ? nullptr : widget->parentWidget()) {
            if (isControl(*widget)) {
                // A control met for the first time takes the next number from 0 and keeps it.
                // Numbers follow the order of painting, so they agree between a view and its twin
                // only while both paint their controls in the same order.
                const auto known = controls_.try_emplace(widget, static_cast<int>(controls_.size()));
                return known.first->second;
            }
        }
        return -1;
    }

    // A shape a control strokes or fills; the stroke's own width lies half outside the shape.
    void keepOutline(const QRectF& shape) {
        // Shapes outside a control are dropped, so dividers and card borders are not held to the
        // contrast of controls.
        const int control = controlNumber();
        if (control < 0) {
            return;
        }
        const QTransform toDevice = painter()->deviceTransform();
        // A fill is kept by its bare shape and without ink, as it serves only to show that an
        // outline has something inside.
        if (painter()->brush().style() != Qt::NoBrush) {
            readables_.fills.push_back(PaintedFill{toDevice.mapRect(shape), control});
        }
        const QPen pen = painter()->pen();
        constexpr double kOutlineWidth = 1;
        // Leaves out shapes without a stroke, gradient or patterned pens, which have no single
        // ink, cosmetic pens and pens thinner than a point. A pen of exactly 1 is kept.
        if (pen.style() == Qt::NoPen || pen.brush().style() != Qt::SolidPattern || pen.isCosmetic() ||
            pen.widthF() < kOutlineWidth) {
            return;
        }
        // A ring from 8.75 to 17.25 with a 1.5 point pen is recorded from 8 to 18.
        const double half = pen.widthF() / 2;
        readables_.outlines.push_back(
            PaintedOutline{toDevice.mapRect(shape.adjusted(-half, -half, half, half)), clipOf(),
                           laidInk(pen.color()), paintsForDisabledWidget(*painter()), control});
    }

    QRectF clipOf() const {
        // Without a system clip a rectangle far larger than a view stands in, so the intersection
        // below still works and nothing counts as cut.
        QRectF clip = systemClip().isEmpty() ? QRectF(QPointF(), QSizeF(1e6, 1e6))
                                             : QRectF(systemClip().boundingRect());
        if (painter()->hasClipping()) {
            // The painter's clip is in its own coordinates and must be mapped before it can meet
            // the system clip. A clip that is not a rectangle counts by its bounds.
            clip &= painter()->deviceTransform().mapRect(painter()->clipBoundingRect());
        }
        return clip;
    }

    QWidget& view_;
    const DimmingEffects& dimming_;
    double dotsPerInch_;
    std::map<const QWidget*, int> controls_;
    PaintedReadables readables_;
};

class TextKeepingDevice final : public QPaintDevice {
  public:
    TextKeepingDevice(QWidget& view, const DimmingEffects& dimming) : view_(view), engine_(view, dimming) {}

    QPaintEngine* paintEngine() const override { return &engine_; }
    PaintedReadables take() { return engine_.take(); }

  protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return view_.width();
            case PdmHeight:
                return view_.height();
            case PdmDevicePixelRatio:
                // A ratio of 1 keeps the records in points, whatever the screen; the checks
                // multiply by the picture's ratio themselves.
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(devicePixelRatioFScale());
            case PdmDepth:
                return 32;
            case PdmNumColors:
                return std::numeric_limits<int>::max();
            case PdmDpiX:
                // Resolution comes from the view, so that fonts sized in points measure as they do
                // in the widget.
                return view_.logicalDpiX();
            case PdmDpiY:
                return view_.logicalDpiY();
            case PdmPhysicalDpiX:
                return view_.physicalDpiX();
            case PdmPhysicalDpiY:
                return view_.physicalDpiY();
            case PdmWidthMM:
                return view_.widthMM();
            case PdmHeightMM:
                return view_.heightMM();
        }
        return 0;
    }

  private:
    const QWidget& view_;
    // Mutable because paintEngine() is const yet has to hand out an engine that the painter
    // changes.
    mutable TextKeepingEngine engine_;
};

// The bundled faces; a character has a glyph when either face has one.
bool bundledFontsCover(char32_t character) {
    // Loaded once, at the first call. The resources must be registered before the files can be
    // opened, and the size of 12 has no effect on which characters a face has.
    static const std::vector<QRawFont> faces = [] {
        KitResources::initialize();
        std::vector<QRawFont> loaded;
        for (const auto* name : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"}) {
            QFile file(QStringLiteral(":/kit/fonts/") + QString::fromLatin1(name));
            // A face that does not open is skipped; with neither loaded, every visible character
            // would be reported as missing.
            if (file.open(QIODevice::ReadOnly)) {
                loaded.emplace_back(file.readAll(), 12);
            }
        }
        return loaded;
    }();
    return std::any_of(faces.begin(), faces.end(),
                       [character](const QRawFont& face) { return face.supportsCharacter(character); });
}

std::string quoted(const QString& text) {
    return "\"" + text.toStdString() + "\"";
}

// A box may stand out of its clip by a rounding of the font's metrics, no more.
bool cutByItsEdge(const PaintedText& text) {
    constexpr double kAcross = 0.5;
    constexpr double kUpDown = 1.0;
    // With a clip starting at 10, text from 9.6 is let through and text from 9.4 is cut; upwards
    // and downwards a whole point is allowed.
    return text.box.left() < text.clip.left() - kAcross || text.box.right() > text.clip.right() + kAcross ||
           text.box.top() < text.clip.top() - kUpDown || text.box.bottom() > text.clip.bottom() + kUpDown;
}

std::string boxes(const PaintedText& painted) {
    const auto box = painted.box.toAlignedRect();
    const auto clip = painted.clip.toAlignedRect();
    return "its glyphs take " + std::to_string(box.width()) + "x" + std::to_string(box.height()) + " at " +
           std::to_string(box.x()) + "," + std::to_string(box.y()) + ", its edge allows " +
           std::to_string(clip.width()) + "x" + std::to_string(clip.height()) + " at " +
           std::to_string(clip.x()) + "," + std::to_string(clip.y());
}

void appendGlyphFaults(const std::string& surface, const QString& text, std::vector<std::string>& faults) {
    // UCS-4 joins surrogate pairs, so an emoji is looked up as one character and not as two halves
    // that no font has.
    for (const char32_t character : text.toUcs4()) {
        // Control characters and spaces show nothing, so a missing glyph for them does not matter.
        if (character < 0x20 || QChar::isSpace(character) || bundledFontsCover(character)) {
            continue;
        }
        // The code is padded to four digits, so E9 reads U+00E9. A character that occurs twice is
        // reported twice.
        faults.push_back(surface + ": " + quoted(text) + " has no glyph for U+" +
                         QString::number(character, 16).toUpper().rightJustified(4, '0').toStdString());
    }
}

// The colour most of the pixels show, over those the predicate keeps in the area.
template <typename Keep>
std::optional<QColor> commonest(const QImage& image, const QRect& area, Keep keep) {
    std::map<QRgb, int> counts;
    // Cutting the area to the picture keeps the pixel reads in range for boxes that stand out of
    // the view.
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (keep(QPoint(x, y))) {
                ++counts[image.pixel(x, y)];
            }
        }
    }
    // On a tie the first entry wins, which in this ordered map is the lowest colour value, so the
    // same picture gives the same answer each time.
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    // Nothing was counted: the area lies outside the picture or the predicate kept no pixel.
    if (most == counts.end()) {
        return std::nullopt;
    }
    return QColor::fromRgb(most->first);
}

// A pixel wholly covered by an opaque ink.
bool isInk(const QColor& pixel, const QColor& ink) {
    constexpr int kNear = 24;
    // A translucent ink matches no pixel, since what it leaves in the picture is a blend and not
    // the ink's own colour.
    return ink.alphaF() > 0.9 && std::abs(pixel.red() - ink.red()) < kNear &&
           std::abs(pixel.green() - ink.green()) < kNear && std::abs(pixel.blue() - ink.blue()) < kNear;
}

QRect pixelsOf(const QRectF& box, double ratio) {
    // Points become pixels and the edges are rounded outwards: from 10.25 to 15.25 at ratio 2 is
    // 20.5 to 30.5, which gives pixels 20 up to 31.
    return QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect();
}

std::string colourName(const QColor& colour) {
    std::string name = colour.name(QColor::HexRgb).toStdString();
    if (colour.alpha() < 255) {
        // Rounded to a whole percentage, so an ink dimmed to 0.2 is named as #282828 at 20%.
        name += " at " + std::to_string(static_cast<int>(std::lround(colour.alphaF() * 100))) + "%";
    }
    return name;
}

std::string contrastLine(const std::string& surface, const std::string& what, const QColor& ink,
                         const QColor& ground, double contrast, double needed) {
    std::ostringstream line;
    line << surface << ": " << what << " in " << colourName(ink) << " on " << colourName(ground) << " reads "
         << std::fixed << std::setprecision(2) << contrast << ":1, below " << std::setprecision(1) << needed
         << ":1";
    return line.str();
}

// Seen at all: some of it inside its clip, in ink that is not wholly transparent.
template <typename Readable>
bool seen(const Readable& readable) {
    constexpr double kInvisible = 0.05;
    return readable.ink.alphaF() > kInvisible && readable.box.intersects(readable.clip);
}

// A hair under a bar is the rounding of eight-bit colour, not a fault a person sees.
constexpr double kRounding = 0.02;
// A switched-off control's text stays legible at the bar of large text and of controls...
constexpr double kDisabledLegible = KitContrast::kLargeTextOrGlyph;
// ...and keeps at most this share of its switched-on twin's contrast above none, text and frame.
constexpr double kDisabledShare = 2.0 / 3.0;

struct Reading {
    // 1:1 is no contrast at all, the lowest a ratio can be.
    double contrast = 1;
    QColor ground;
};

// A run of text against the colour most of its box shows besides its own ink.
std::optional<Reading> readingOf(const PaintedText& text, const QImage& image, double ratio) {
    // Glyphs cover a small part of their box: most of it shows what is behind them. Over a
    // gradient no two pixels behind are alike, so the glyphs' own pixels are left out.
    const QColor ink = text.ink;
    // Only the part inside the clip is looked at, as the rest of the box shows other content.
    const auto ground = commonest(image, pixelsOf(text.box & text.clip, ratio), [&image, &ink](QPoint pixel) {
        return !isInk(image.pixelColor(pixel), ink);
    });
    if (!ground) {
        return std::nullopt;
    }
    return Reading{KitContrast::ratio(ink, *ground), *ground};
}

// An outline against the colour most of a band just outside it shows.
std::optional<Reading> readingOf(const PaintedOutline& outline, const QImage& image, double ratio) {
    const QRect inner = pixelsOf(outline.box, ratio);
    // The band is 3 pixels of the picture, 1.5 points at ratio 2. Where the clip ends at the
    // outline there is no band left, and then no reading.
    const QRect band = inner.adjusted(-3, -3, 3, 3) & pixelsOf(outline.clip, ratio);
    const auto ground = commonest(image, band, [&inner](QPoint pixel) { return !inner.contains(pixel); });
    if (!ground) {
        return std::nullopt;
    }
    return Reading{KitContrast::ratio(outline.ink, *ground), *ground};
}

std::string ratioText(double contrast) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(2) << contrast << ":1";
    return text.str();
}

std::string at(const QRectF& box) {
    const auto where = box.toAlignedRect();
    return std::to_string(where.x()) + "," + std::to_string(where.y());
}

// How a fault names an outline: by the first text of its control, else by where it lies.
std::string outlineName(const PaintedOutline& outline, const std::vector<PaintedText>& texts) {
    // Texts are in painting order, so the control's first visible text names it. The control
    // number ties the two together.
    const auto named = std::find_if(texts.begin(), texts.end(), [&outline](const PaintedText& text) {
        return text.control == outline.control && !text.text.trimmed().isEmpty();
    });
    const std::string control = named == texts.end() ? "a control" : quoted(named->text);
    return "the outline at " + at(outline.box) + " of " + control;
}

// Something of the outline's control lies within it, smaller than the shape it rings: a title, a
// symbol, an inner mark.
bool holdsAMark(const PaintedOutline& outline, const PaintedReadables& readables) {
    constexpr double kInside = 1;
    // The inset keeps an outline from holding itself, since it is in the list searched below. A
    // fill under its own 1 point stroke lies only half a point in and does not count either.
    const QRectF inside = outline.box.adjusted(kInside, kInside, -kInside, -kInside);
    const auto within = [&inside](const QRectF& box) { return inside.contains(box); };
    const bool text =
        std::any_of(readables.texts.begin(), readables.texts.end(), [&](const PaintedText& each) {
            // The centre decides for text, because a text's box includes empty room and may be as
            // large as the frame around it.
            return each.control == outline.control && outline.box.contains(each.box.center());
        });
    // Glyphs carry no control number, so a glyph counts by its place alone.
    const bool glyph = std::any_of(readables.glyphs.begin(), readables.glyphs.end(),
                                   [&](const PaintedGlyph& each) { return within(each.box); });
    const bool fill = std::any_of(
        readables.fills.begin(), readables.fills.end(),
        [&](const PaintedFill& each) { return each.control == outline.control && within(each.box); });
    const bool ring = std::any_of(
        readables.outlines.begin(), readables.outlines.end(),
        [&](const PaintedOutline& each) { return each.control == outline.control && within(each.box); });
    return text || glyph || fill || ring;
}

bool sameBox(const QRectF& a, const QRectF& b, double within) {
    return std::abs(a.left() - b.left()) <= within && std::abs(a.top() - b.top()) <= within &&
           std::abs(a.right() - b.right()) <= within && std::abs(a.bottom() - b.bottom()) <= within;
}

const PaintedText* twinOf(const PaintedText& text, const std::vector<PaintedText>& twins) {
    constexpr double kSamePlace = 2;
    const auto found = std::find_if(twins.begin(), twins.end(), [&text](const PaintedText& twin) {
        // The same words within 2 points count as the same text; the words alone would confuse two
        // buttons with one title, while an exact place would miss a small shift.
        return twin.text == text.text && QLineF(twin.box.center(), text.box.center()).length() <= kSamePlace;
    });
    return found == twins.end() ? nullptr : &*found;
}

const PaintedOutline* twinOf(const PaintedOutline& outline, const std::vector<PaintedOutline>& twins) {
    constexpr double kSamePlace = 1;
    const auto found = std::find_if(twins.begin(), twins.end(), [&outline](const PaintedOutline& twin) {
        // An outline has no words to compare, so the control's number and all four edges, to
        // within a point, have to agree.
        return twin.control == outline.control && sameBox(twin.box, outline.box, kSamePlace);
    });
    return found == twins.end() ? nullptr : &*found;
}

bool clearlyDimmer(double switchedOff, double switchedOn) {
    // Contrast is counted from 1, where nothing is visible. With 4.5 switched on, the limit is 1 +
    // 3.5 × 2/3 + 0.02, about 3.35: text at 3.3 is clearly dimmer and text at 3.4 is not.
    return switchedOff - 1 <= kDisabledShare * (switchedOn - 1) + kRounding;
}

std::string dimmerLine(const std::string& surface, const std::string& what, const Reading& off,
                       const Reading& on) {
    return surface + ": " + what + " is switched off yet reads " + ratioText(off.contrast) + " on " +
           colourName(off.ground) + " beside " + ratioText(on.contrast) + " switched on: not clearly dimmer";
}

void appendDisabledTextFaults(const std::string& surface, const ScenePainting& shown,
                              const ScenePainting& twin, double ratio, std::vector<std::string>& faults) {
    for (const auto& text : shown.readables.texts) {
        // Does not ask for visible ink, as the faults for outlines do, so a title dimmed to almost
        // nothing is still reported as too faint.
        if (!text.disabled || text.text.trimmed().isEmpty() || !text.box.intersects(text.clip)) {
            continue;
        }
        const auto off = readingOf(text, shown.image, ratio);
        if (!off) {
            continue;
        }
        // Being legible and being dimmer are separate rules, so one text can be reported for both.
        if (off->contrast < kDisabledLegible - kRounding) {
            faults.push_back(contrastLine(surface, quoted(text.text) + " switched off", text.ink, off->ground,
                                          off->contrast, kDisabledLegible));
        }
        const PaintedText* on = twinOf(text, twin.readables.texts);
        // The twin is read against its own picture, as the ground may change too when the control
        // is switched on.
        const auto onReading = on == nullptr ? std::nullopt : readingOf(*on, twin.image, ratio);
        if (!onReading) {
            faults.push_back(surface + ": " + quoted(text.text) +
                             " is switched off and has no switched-on twin");
        } else if (!clearlyDimmer(off->contrast, onReading->contrast)) {
            faults.push_back(dimmerLine(surface, quoted(text.text), *off, *onReading));
        }
    }
}

// Holds switched-off frames to the share rule only: they have no lowest contrast, and a frame with
// no twin or no reading is passed over without a fault.
void appendDisabledFrameFaults(const std::string& surface, const ScenePainting& shown,
                               const ScenePainting& twin, double ratio, std::vector<std::string>& faults) {
    for (const auto& outline : shown.readables.outlines) {
        if (!outline.disabled || !seen(outline)) {
            continue;
        }
        const auto off = readingOf(outline, shown.image, ratio);
        const PaintedOutline* on = twinOf(outline, twin.readables.outlines);
        const auto onReading = on == nullptr ? std::nullopt : readingOf(*on, twin.image, ratio);
        if (off && onReading && !clearlyDimmer(off->contrast, onReading->contrast)) {
            faults.push_back(
                dimmerLine(surface, outlineName(outline, shown.readables.texts), *off, *onReading));
        }
    }
}

}  // namespace

// Paints the view once without drawing and returns what was painted. The effects are off for just
// that long, and dimming has to outlive the device, whose engine refers to it.
PaintedReadables paintedReadables(QWidget& view) {
    const DimmingEffects dimming(view);
    TextKeepingDevice device(view, dimming);
    {
        // The inner block ends the painter before the records are taken.
        QPainter painter(&device);
        view.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    return device.take();
}

std::vector<PaintedText> paintedTexts(QWidget& view) {
    return paintedReadables(view).texts;
}

std::vector<std::string> textFaults(const std::string& surface, const PaintedReadables& readables,
                                    const DesignedCuts& designed) {
    // Exact matches only, so a designed cut has to be listed with its full text, ellipsis
    // included.
    const auto listed = [](const std::vector<QString>& texts, const QString& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    std::vector<std::string> faults;
    for (const auto& painted : readables.texts) {
        // A run wholly outside its clip is not seen at all.
        if (painted.text.trimmed().isEmpty() || !painted.box.intersects(painted.clip)) {
            continue;
        }
        // The three tests are independent, and one text can give a fault for each.
        if (cutByItsEdge(painted) && !listed(designed.edge, painted.text)) {
            faults.push_back(surface + ": " + quoted(painted.text) + " is cut: " + boxes(painted));
        }
        // The ellipsis character marks text the toolkit has elided, but also text written with
        // one, which is why the designed ones are listed.
        if (painted.text.contains(QChar(0x2026)) && !listed(designed.ellipsis, painted.text)) {
            faults.push_back(surface + ": " + quoted(painted.text) + " is cut short with an ellipsis");
        }
        appendGlyphFaults(surface, painted.text, faults);
    }
    return faults;
}

std::vector<std::string> contrastFaults(const std::string& surface, const PaintedReadables& readables,
                                        const QImage& image, double ratio) {
    std::vector<std::string> faults;
    for (const auto& text : readables.texts) {
        // A switched-off control's title is held to its own bars (disabledFaults), WCAG's exempts it.
        if (text.text.trimmed().isEmpty() || text.disabled || !seen(text)) {
            continue;
        }
        const double needed = text.large ? KitContrast::kLargeTextOrGlyph : KitContrast::kBodyText;
        const auto reading = readingOf(text, image, ratio);
        // Without a reading there is nothing to compare and no fault. With a bar of 3.0, a
        // contrast of 2.99 passes and 2.97 is reported.
        if (reading && reading->contrast < needed - kRounding) {
            faults.push_back(contrastLine(surface, quoted(text.text), text.ink, reading->ground,
                                          reading->contrast, needed));
        }
    }
    for (const auto& glyph : readables.glyphs) {
        // A glyph alone says what its control is, switched off or not (the pill's Pause that
        // arrives later), so it is read either way.
        if (!seen(glyph)) {
            continue;
        }
        // A filled glyph may cover most of its box: what is behind it shows in a ring around it.
        const QRect inner = pixelsOf(glyph.box, ratio);
        const QRect ring = inner.adjusted(-3, -3, 3, 3) & pixelsOf(glyph.clip, ratio);
        const auto ground = commonest(image, ring, [&inner](QPoint pixel) { return !inner.contains(pixel); });
        const double contrast =
            ground ? KitContrast::ratio(glyph.ink, *ground) : KitContrast::kLargeTextOrGlyph;
        if (contrast < KitContrast::kLargeTextOrGlyph - kRounding) {
            const auto where = glyph.box.toAlignedRect();
            faults.push_back(contrastLine(
                surface, "a glyph at " + std::to_string(where.x()) + "," + std::to_string(where.y()),
                glyph.ink, *ground, contrast, KitContrast::kLargeTextOrGlyph));
        }
    }
    return faults;
}

std::vector<std::string> outlineFaults(const std::string& surface, const PaintedReadables& readables,
                                       const QImage& image, double ratio) {
    std::vector<std::string> faults;
    for (const auto& outline : readables.outlines) {
        // Switched-off outlines are judged against their twin instead, and an outline around a
        // title or symbol is left to what it holds.
        if (outline.disabled || !seen(outline) || holdsAMark(outline, readables)) {
            continue;
        }
        const auto reading = readingOf(outline, image, ratio);
        if (reading && reading->contrast < KitContrast::kLargeTextOrGlyph - kRounding) {
            faults.push_back(contrastLine(surface, outlineName(outline, readables.texts), outline.ink,
                                          reading->ground, reading->contrast,
                                          KitContrast::kLargeTextOrGlyph));
        }
    }
    return faults;
}

// Paints the view a second time with its switched-off widgets enabled, then puts them back. Gives
// nothing when no widget was switched off, which lets the caller skip the comparison.
std::optional<ScenePainting> enabledTwin(QWidget& view, double ratio, const QColor& base) {
    auto widgets = view.findChildren<QWidget*>();
    widgets.push_back(&view);
    std::vector<QPointer<QWidget>> switchedOff;
    for (QWidget* widget : widgets) {
        // This attribute marks widgets switched off themselves, not those that are only inside
        // one. Enabling a parent carries on to the latter, and putting back just the marked ones
        // restores the rest with them.
        if (widget->testAttribute(Qt::WA_ForceDisabled)) {
            switchedOff.emplace_back(widget);
        }
    }
    if (switchedOff.empty()) {
        return std::nullopt;
    }
    for (const auto& widget : switchedOff) {
        widget->setEnabled(true);
    }
    ScenePainting twin;
    twin.image = QImage(view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, the painter works in points while the image holds size × ratio pixels.
    twin.image.setDevicePixelRatio(ratio);
    // A new image has undefined content and the rendering below leaves out the window background,
    // so the base colour has to be laid first.
    twin.image.fill(base);
    {
        QPainter painter(&twin.image);
        view.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    // Has to come before the widgets are switched off again, so that picture and records show the
    // same state.
    twin.readables = paintedReadables(view);
    for (const auto& widget : switchedOff) {
        // Switching a widget on may lead the view to delete others, so the pointer is checked
        // before it is used.
        if (widget) {
            widget->setEnabled(false);
        }
    }
    return twin;
}

std::vector<std::string> disabledFaults(const std::string& surface, const ScenePainting& shown,
                                        const ScenePainting& twin, double ratio) {
    std::vector<std::string> faults;
    appendDisabledTextFaults(surface, shown, twin, ratio, faults);
    appendDisabledFrameFaults(surface, shown, twin, ratio, faults);
    return faults;
}

// Joins the faults in a fixed order: outlines first, then switched-off texts, then switched-off
// frames. Without a twin only the outlines are checked.
std::vector<std::string> controlFaults(const std::string& surface, const ScenePainting& shown,
                                       const std::optional<ScenePainting>& twin, double ratio) {
    auto faults = outlineFaults(surface, shown.readables, shown.image, ratio);
    if (twin) {
        const auto disabled = disabledFaults(surface, shown, *twin, ratio);
        faults.insert(faults.end(), disabled.begin(), disabled.end());
    }
    return faults;
}

}  // namespace ruzovired::testing
