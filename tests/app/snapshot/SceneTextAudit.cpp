#include "app/snapshot/SceneTextAudit.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <QtCore/QFile>
#include <QtGui/QPaintDevice>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtGui/QRawFont>
#include <QtWidgets/QWidget>

#include "chrome/KitResources.h"

namespace ruzovired::testing {
namespace {

// Keeps each text item with its box and the region the painter may draw into; draws nothing.
class TextKeepingEngine final : public QPaintEngine {
  public:
    TextKeepingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return QPaintEngine::User; }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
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
        QRectF clip = systemClip().isEmpty() ? QRectF(QPointF(), QSizeF(1e6, 1e6))
                                             : QRectF(systemClip().boundingRect());
        if (painter()->hasClipping()) {
            clip &= toDevice.mapRect(painter()->clipBoundingRect());
        }
        texts_.push_back(PaintedText{item.text(), toDevice.mapRect(logical), clip});
    }

    std::vector<PaintedText> take() { return std::exchange(texts_, {}); }

  private:
    std::vector<PaintedText> texts_;
};

class TextKeepingDevice final : public QPaintDevice {
  public:
    explicit TextKeepingDevice(const QWidget& view) : view_(view) {}

    QPaintEngine* paintEngine() const override { return &engine_; }
    std::vector<PaintedText> take() { return engine_.take(); }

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

}  // namespace

std::vector<PaintedText> paintedTexts(QWidget& view) {
    TextKeepingDevice device(view);
    {
        QPainter painter(&device);
        view.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    return device.take();
}

std::vector<std::string> textFaults(const std::string& surface, QWidget& view, const DesignedCuts& designed) {
    const auto listed = [](const std::vector<QString>& texts, const QString& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    std::vector<std::string> faults;
    for (const auto& painted : paintedTexts(view)) {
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

}  // namespace ruzovired::testing
