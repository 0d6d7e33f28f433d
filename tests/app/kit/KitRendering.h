#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include "appearance/AppearanceService.h"
#include "snapshot/Snapshot.h"

namespace ruzovired::testing {

// Renders a view through the snapshot writer (two pixels a point, on the base background), with
// the scheme forced on it when given.
inline QImage snapshotImage(std::function<std::unique_ptr<QWidget>()> make, double width,
                            std::optional<ColorScheme> scheme = std::nullopt) {
    Snapshot::Surface surface{"kit",
                              [make = std::move(make), scheme] {
                                  auto view = make();
                                  if (view && scheme) {
                                      AppearanceService::forceScheme(view.get(), scheme);
                                  }
                                  return view;
                              },
                              width,
                              {},
                              {}};
    const auto bytes = Snapshot::pngData(surface);
    return bytes ? QImage::fromData(*bytes, "PNG") : QImage();
}

// Renders a widget as the live application would draw it, onto a transparent image at one pixel a
// point (so a translucent surface keeps its alpha).
inline QImage liveImage(QWidget& widget, QSize size) {
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.resize(size);
    widget.show();
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    widget.hide();
    return image;
}

// `over` drawn at `alpha` on an opaque `under`, as 8-bit channels.
inline QColor composited(QColor over, double alpha, QColor under) {
    const auto mix = [alpha](int a, int b) { return static_cast<int>(a * alpha + b * (1 - alpha) + 0.5); };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()),
                  mix(over.blue(), under.blue()));
}

// Channel-wise closeness, for colours that went through antialiasing or 8-bit rounding.
inline bool near(QColor a, QColor b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

}  // namespace ruzovired::testing
