#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>
#include <QtWidgets/QWidget>

#include "chrome/KitResources.h"
#include "chrome/KitSymbols.h"

namespace ruzovired {
namespace {

constexpr int kRatio = 2;
const QSize kCanvas(24, 24);

// A widget that paints one symbol, as the Halo's glyphs, chevrons and permission rows do.
class SymbolView final : public QWidget {
  public:
    SymbolView(QString name, QRectF rect) : name_(std::move(name)), rect_(rect) { resize(kCanvas); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        KitSymbols::draw(painter, rect_, name_, Qt::black);
    }

  private:
    QString name_;
    QRectF rect_;
};

// The widget rendered into a picture of two pixels a point, as the snapshot mode and a screen of
// that ratio paint it: the widget's own window reports one.
QImage renderedThroughTheWidget(const QString& name, const QRectF& rect) {
    SymbolView view(name, rect);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QImage image(kCanvas * kRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kRatio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        view.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    return image;
}

// The drawing's outlines filled by the renderer straight at the picture's pixels.
QImage vectorReference(const QString& name, const QRectF& rect) {
    KitResources::initialize();
    QSvgRenderer renderer(QStringLiteral(":/kit/symbols/") + name + QStringLiteral(".svg"));
    QImage image(kCanvas * kRatio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(rect.topLeft() * kRatio, rect.size() * kRatio));
    return image;
}

// The small marks a person must make out at a glance: the sign-in warning with its "!", the split
// button's chevron, the permission rows' microphone, speaker and bell; each at a whole point and
// at fractions of one.
TEST(KitSymbols, ASymbolPaintedAtTwoPixelsAPointIsTheVectorDrawingAtThosePixels) {
    const std::vector<const char*> names = {"exclamationmark.triangle.fill", "chevron.down", "mic.fill",
                                            "speaker.wave.2.fill", "bell.fill"};
    const std::vector<QRectF> places = {QRectF(4, 4, 16, 16), QRectF(5.25, 3.5, 13.5, 13.5),
                                        QRectF(7.75, 7.75, 9, 9)};
    for (const char* name : names) {
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(place.x()) + "," +
                         std::to_string(place.y()));
            const QImage drawn = renderedThroughTheWidget(QString::fromLatin1(name), place);
            const QImage reference = vectorReference(QString::fromLatin1(name), place);
            int worst = 0;
            int partial = 0;
            for (int y = 0; y < reference.height(); ++y) {
                for (int x = 0; x < reference.width(); ++x) {
                    const int alpha = qAlpha(drawn.pixel(x, y));
                    worst = std::max(worst, std::abs(alpha - qAlpha(reference.pixel(x, y))));
                    partial += alpha > 0 && alpha < 255 ? 1 : 0;
                }
            }
            EXPECT_LE(worst, 2) << "the drawing was scaled or shifted after it was rasterised";
            EXPECT_GT(partial, 0) << "the edges are not smoothed";
        }
    }
}

}  // namespace
}  // namespace ruzovired
