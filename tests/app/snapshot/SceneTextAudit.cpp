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
#include <QtGui/QImage>
#include <QtGui/QPaintDevice>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtGui/QRawFont>
#include <QtWidgets/QWidget>

#include "chrome/KitContrast.h"
#include "chrome/KitResources.h"

namespace ruzovired::testing {
namespace {

// WCAG's large text: 18 points, or 14 points bold, as pixels of a 96 dpi screen.
constexpr double kLargeTextPixels = 24;
constexpr double kLargeBoldTextPixels = 18.66;
// A picture up to this size in points, drawn in one colour, is a glyph.
constexpr double kGlyphSide = 40;

// The control a painter paints for, when it paints a widget: the toolkit's painter keeps the widget
// as its device while it draws into another.
bool paintsForDisabledWidget(const QPainter& painter) {
    const auto* widget = dynamic_cast<const QWidget*>(painter.device());
    return widget != nullptr && !widget->isEnabled();
}

QColor laidInk(QColor ink, const QPainter& painter) {
    ink.setAlphaF(static_cast<float>(ink.alphaF() * painter.opacity()));
    return ink;
}

// The one colour of a tinted picture, at its fullest coverage; nothing when it holds more than one
// colour (a photograph, an avatar, a platter's cache).
std::optional<QColor> singleInk(const QImage& image) {
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    std::optional<QColor> fullest;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const QColor colour = QColor::fromRgba(line[x]);
            if (colour.alpha() < 128) {
                continue;
            }
            if (!fullest) {
                fullest = colour;
                continue;
            }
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
    explicit TextKeepingEngine(double dotsPerInch)
        : QPaintEngine(QPaintEngine::AllFeatures), dotsPerInch_(dotsPerInch) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return QPaintEngine::User; }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF& rect, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags) override {
        const QRectF box = painter()->deviceTransform().mapRect(rect);
        if (box.width() > kGlyphSide || box.height() > kGlyphSide || box.isEmpty()) {
            return;
        }
        const auto ink = singleInk(image.copy(source.toAlignedRect()));
        if (!ink) {
            return;
        }
        readables_.glyphs.push_back(PaintedGlyph{box, clipOf(), laidInk(*ink, *painter())});
    }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawPoints(const QPointF*, int) override {}

    void drawTextItem(const QPointF& origin, const QTextItem& item) override {
        const QTransform toDevice = painter()->deviceTransform();
        const QRectF logical(origin.x(), origin.y() - item.ascent(), item.width(),
                             item.ascent() + item.descent());
        const QFont font = item.font();
        const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * dotsPerInch_ / 72;
        const bool large =
            pixels >= kLargeTextPixels || (pixels >= kLargeBoldTextPixels && font.weight() >= QFont::Bold);
        readables_.texts.push_back(PaintedText{item.text(), toDevice.mapRect(logical), clipOf(),
                                               laidInk(painter()->pen().color(), *painter()), large,
                                               paintsForDisabledWidget(*painter())});
    }

    PaintedReadables take() { return std::exchange(readables_, {}); }

  private:
    QRectF clipOf() const {
        QRectF clip = systemClip().isEmpty() ? QRectF(QPointF(), QSizeF(1e6, 1e6))
                                             : QRectF(systemClip().boundingRect());
        if (painter()->hasClipping()) {
            clip &= painter()->deviceTransform().mapRect(painter()->clipBoundingRect());
        }
        return clip;
    }

    double dotsPerInch_;
    PaintedReadables readables_;
};

class TextKeepingDevice final : public QPaintDevice {
  public:
    explicit TextKeepingDevice(const QWidget& view) : view_(view), engine_(view.logicalDpiY()) {}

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
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(devicePixelRatioFScale());
            case PdmDepth:
                return 32;
            case PdmNumColors:
                return std::numeric_limits<int>::max();
            case PdmDpiX:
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
    mutable TextKeepingEngine engine_;
};

// The bundled faces; a character has a glyph when either face has one.
bool bundledFontsCover(char32_t character) {
    static const std::vector<QRawFont> faces = [] {
        KitResources::initialize();
        std::vector<QRawFont> loaded;
        for (const auto* name : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"}) {
            QFile file(QStringLiteral(":/kit/fonts/") + QString::fromLatin1(name));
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
    for (const char32_t character : text.toUcs4()) {
        if (character < 0x20 || QChar::isSpace(character) || bundledFontsCover(character)) {
            continue;
        }
        faults.push_back(surface + ": " + quoted(text) + " has no glyph for U+" +
                         QString::number(character, 16).toUpper().rightJustified(4, '0').toStdString());
    }
}

// The colour most of the pixels show, over those the predicate keeps in the area.
template <typename Keep>
std::optional<QColor> commonest(const QImage& image, const QRect& area, Keep keep) {
    std::map<QRgb, int> counts;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (keep(QPoint(x, y))) {
                ++counts[image.pixel(x, y)];
            }
        }
    }
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    if (most == counts.end()) {
        return std::nullopt;
    }
    return QColor::fromRgb(most->first);
}

// A pixel wholly covered by an opaque ink.
bool isInk(const QColor& pixel, const QColor& ink) {
    constexpr int kNear = 24;
    return ink.alphaF() > 0.9 && std::abs(pixel.red() - ink.red()) < kNear &&
           std::abs(pixel.green() - ink.green()) < kNear && std::abs(pixel.blue() - ink.blue()) < kNear;
}

QRect pixelsOf(const QRectF& box, double ratio) {
    return QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect();
}

std::string colourName(const QColor& colour) {
    std::string name = colour.name(QColor::HexRgb).toStdString();
    if (colour.alpha() < 255) {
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

}  // namespace

PaintedReadables paintedReadables(QWidget& view) {
    TextKeepingDevice device(view);
    {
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
    const auto listed = [](const std::vector<QString>& texts, const QString& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    std::vector<std::string> faults;
    for (const auto& painted : readables.texts) {
        // A run wholly outside its clip is not seen at all.
        if (painted.text.trimmed().isEmpty() || !painted.box.intersects(painted.clip)) {
            continue;
        }
        if (cutByItsEdge(painted) && !listed(designed.edge, painted.text)) {
            faults.push_back(surface + ": " + quoted(painted.text) + " is cut: " + boxes(painted));
        }
        if (painted.text.contains(QChar(0x2026)) && !listed(designed.ellipsis, painted.text)) {
            faults.push_back(surface + ": " + quoted(painted.text) + " is cut short with an ellipsis");
        }
        appendGlyphFaults(surface, painted.text, faults);
    }
    return faults;
}

std::vector<std::string> contrastFaults(const std::string& surface, const PaintedReadables& readables,
                                        const QImage& image, double ratio) {
    // A hair under the bar is the rounding of eight-bit colour, not a fault a person sees.
    constexpr double kRounding = 0.02;
    std::vector<std::string> faults;
    for (const auto& text : readables.texts) {
        // The title of a switched-off control may fade, as WCAG allows.
        if (text.text.trimmed().isEmpty() || text.disabled || !seen(text)) {
            continue;
        }
        // Glyphs cover a small part of their box: most of it shows what is behind them. Over a
        // gradient no two pixels behind are alike, so the glyphs' own pixels are left out.
        const QColor ink = text.ink;
        const auto ground =
            commonest(image, pixelsOf(text.box & text.clip, ratio),
                      [&image, &ink](QPoint pixel) { return !isInk(image.pixelColor(pixel), ink); });
        const double needed = text.large ? KitContrast::kLargeTextOrGlyph : KitContrast::kBodyText;
        const double contrast = ground ? KitContrast::ratio(text.ink, *ground) : needed;
        if (contrast < needed - kRounding) {
            faults.push_back(contrastLine(surface, quoted(text.text), text.ink, *ground, contrast, needed));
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

}  // namespace ruzovired::testing
