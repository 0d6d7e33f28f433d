/*
 * Connects one callback to the change signals of the present screens and of the application, which
 * reports later screens as they appear. `context` is the receiver of the connections, so
 * destroying it ends them; the callback itself lives in a shared pointer held by the connected
 * lambdas.
 */
#include "halo/placement/QtScreenSignals.h"

#include <memory>

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

namespace ruzovired::QtScreenSignals {

namespace {

using Changed = std::shared_ptr<const std::function<void()>>;

void followScreen(QObject& context, const QScreen* screen, const Changed& changed) {
    const auto call = [changed] { (*changed)(); };
    QObject::connect(screen, &QScreen::geometryChanged, &context, call);
    QObject::connect(screen, &QScreen::availableGeometryChanged, &context, call);
    QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, &context, call);
    QObject::connect(screen, &QScreen::physicalDotsPerInchChanged, &context, call);
}

}  // namespace

void follow(QObject& context, std::function<void()> changed) {
    // Shared so that the many connections run one function object, with any state in it, rather
    // than a copy each.
    const Changed shared = std::make_shared<const std::function<void()>>(std::move(changed));
    for (const QScreen* screen : QGuiApplication::screens()) {
        followScreen(context, screen, shared);
    }
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Without a QGuiApplication there is no object to signal added or removed screens, so
    // following stops at the loop above.
    if (!application) {
        return;
    }
    // The connections end with `context`, so it outlives every call that names it.
    QObject::connect(application, &QGuiApplication::screenAdded, &context,
                     [&context, shared](QScreen* screen) {
                         followScreen(context, screen, shared);
                         (*shared)();
                     });
    QObject::connect(application, &QGuiApplication::screenRemoved, &context, [shared] { (*shared)(); });
    QObject::connect(application, &QGuiApplication::primaryScreenChanged, &context,
                     [shared] { (*shared)(); });
}

}  // namespace ruzovired::QtScreenSignals
