#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QWidget>

#include "app/kit/KitRendering.h"
#include "appearance/AppearanceService.h"
#include "snapshot/Snapshot.h"

namespace ruzovired::testing {

// One card rendered through the snapshot writer in a scheme: its PNG bytes and the decoded image.
struct CardRender {
    QByteArray png;
    QImage image;
};

// Renders a card at a width (two pixels a point) and keeps the PNG as "<name>-<scheme>.png" in the
// test output folder ("card-snapshots" beside the test's working folder), to look at.
inline CardRender renderCard(const std::string& name, std::function<std::unique_ptr<QWidget>()> make,
                             double width, ColorScheme scheme) {
    Snapshot::Surface surface{name,
                              [make = std::move(make), scheme] {
                                  auto view = make();
                                  AppearanceService::forceScheme(view.get(), scheme);
                                  return view;
                              },
                              width,
                              {},
                              {}};
    const auto bytes = Snapshot::pngData(surface);
    if (!bytes) {
        return {};
    }
    const auto folder = std::filesystem::current_path() / "card-snapshots";
    std::filesystem::create_directories(folder);
    const auto file = folder / (name + (scheme == ColorScheme::light ? "-light.png" : "-dark.png"));
    QFile out(QString::fromStdString(file.string()));
    if (out.open(QIODevice::WriteOnly)) {
        out.write(*bytes);
    }
    return {*bytes, QImage::fromData(*bytes, "PNG")};
}

// A left click at a point of a widget (shown off screen first), as the pointer would give it.
inline void clickCardAt(QWidget& widget, QPointF point) {
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, point, widget.mapToGlobal(point), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &event);
    }
}

}  // namespace ruzovired::testing
