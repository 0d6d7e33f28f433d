#pragma once

#include <functional>
#include <memory>

#include <QtCore/QDir>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include "app/kit/KitRendering.h"

namespace ruzovired::testing {

// Renders a settings view inside the given margins in light and dark, into
// "settings-snapshots/<name>-light.png" and "-dark.png" of the folder the test runs in, for a look
// with the file tool; false when a picture could not be made. `make` takes the holder that owns
// what the view needs.
inline bool saveSettingsPictures(const QString& name, const std::function<QWidget*(QWidget& holder)>& make,
                                 double width, QMargins margins) {
    QDir().mkpath(QStringLiteral("settings-snapshots"));
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        const auto image = snapshotImage(
            [&] {
                auto holder = std::make_unique<QWidget>();
                auto* layout = new QVBoxLayout(holder.get());
                layout->setContentsMargins(margins);
                layout->addWidget(make(*holder));
                return holder;
            },
            width, scheme);
        if (image.isNull()) {
            return false;
        }
        image.save(QStringLiteral("settings-snapshots/") + name +
                   (scheme == ColorScheme::dark ? "-dark.png" : "-light.png"));
    }
    return true;
}

}  // namespace ruzovired::testing
