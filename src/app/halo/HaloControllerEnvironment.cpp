/*
 * Supplies the controller's production environment: functions for settings, clocks, timers,
 * screens and the compositor, so that the controller itself calls none of these sources directly.
 * Screens are converted from Qt's coordinates relative to the primary screen, which is why a
 * change of any one of them, or of which is primary, is reported through a single callback. The
 * settings functions share ownership of the defaults and read or write them on each call.
 */
#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include "appearance/AppearanceApplier.h"
#include "appearance/AppearanceService.h"
#include "halo/HaloController.h"
#include "halo/cards/HaloCardViewFactory.h"
#include "halo/glass/HaloMaterial.h"
#include "halo/timing/DispatchHaloDelayScheduler.h"
#include "halo/window/HaloPanel.h"
#include "halo/window/HaloX11.h"
#include "settings/UserDefaults.h"

namespace ruzovired {

namespace {

QRectF haloPrimaryGeometry() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    // Qt may have no screen at all, for instance while the last one is unplugged. The empty
    // rectangle stands for that.
    return primary ? QRectF(primary->geometry()) : QRectF();
}

HaloScreen haloScreenOf(const QScreen& screen) {
    return HaloScreen::fromQt(screen.geometry(), screen.availableGeometry(), haloPrimaryGeometry(),
                              HaloPanel::displayID(screen));
}

using HaloScreensChanged = std::shared_ptr<const std::function<void()>>;

void haloFollowScreen(QObject& context, const QScreen* screen, const HaloScreensChanged& changed) {
    // Each connection holds a copy of the shared pointer, so the one callback lives as long as
    // some connection still needs it.
    const auto call = [changed] { (*changed)(); };
    QObject::connect(screen, &QScreen::geometryChanged, &context, call);
    QObject::connect(screen, &QScreen::availableGeometryChanged, &context, call);
    QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, &context, call);
    QObject::connect(screen, &QScreen::physicalDotsPerInchChanged, &context, call);
}

// The screens' changes as Qt signals them: a screen added, removed or made primary, and every
// screen's geometry, usable area (panels and docks) and scale; screens added later are followed
// too. The connections end with `context`, so it outlives every call that names it.
void haloFollowQtScreens(QObject& context, std::function<void()> changed) {
    // Shared rather than copied per signal: with two screens at the start, eight screen
    // connections and the application's three use the same function object.
    const HaloScreensChanged shared = std::make_shared<const std::function<void()>>(std::move(changed));
    for (const QScreen* screen : QGuiApplication::screens()) {
        haloFollowScreen(context, screen, shared);
    }
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application) {
        return;
    }
    QObject::connect(application, &QGuiApplication::screenAdded, &context,
                     [&context, shared](QScreen* screen) {
                         // The new screen is followed before the change is reported, so a geometry
                         // signal that comes right after is not missed. Capturing the context by
                         // reference is sound because the connection ends when the context is
                         // destroyed.
                         haloFollowScreen(context, screen, shared);
                         (*shared)();
                     });
    QObject::connect(application, &QGuiApplication::screenRemoved, &context, [shared] { (*shared)(); });
    QObject::connect(application, &QGuiApplication::primaryScreenChanged, &context,
                     [shared] { (*shared)(); });
}

}  // namespace

HaloController::Environment HaloController::Environment::production(std::shared_ptr<UserDefaults> defaults) {
    Environment env;
    // The sent row and the updated note each get a scheduler of their own, so neither shares
    // delays with the other.
    env.sentScheduler = std::make_shared<DispatchHaloDelayScheduler>();
    env.updatedScheduler = std::make_shared<DispatchHaloDelayScheduler>();
    env.loadSettings = [defaults] { return RuzoviredSettings::load(*defaults); };
    env.saveSettings = [defaults](const RuzoviredSettings& settings) { settings.save(*defaults); };
    env.applyAppearance = &AppearanceApplier::apply;
    env.after = [](double seconds, std::function<void()> job) {
        // Seconds become whole milliseconds, with the rest cut off: 0.25 gives 250, and 0 runs the
        // job on a later turn of the event loop, not inside this call. The application object is
        // the context, so a job still waiting when it is destroyed does not run.
        QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, QCoreApplication::instance(),
                           std::move(job));
    };
    // Two clocks with different uses: now measures elapsed time, while wallNow gives the time of
    // day that the model's actions take and may jump when the system clock is set.
    env.now = &HaloUpdatedDwell::steadySeconds;
    env.wallNow = [] { return std::chrono::system_clock::now(); };
    env.reduceMotion = [] { return AppearanceService::instance().reduceMotion(); };
    env.screens = [] {
        std::vector<HaloScreen> screens;
        const QScreen* primary = QGuiApplication::primaryScreen();
        if (primary) {
            // The primary screen goes first and is skipped in the loop, so it is listed once. Code
            // that takes the first match in this list therefore prefers it.
            screens.push_back(haloScreenOf(*primary));
        }
        for (const QScreen* screen : QGuiApplication::screens()) {
            if (screen != primary) {
                screens.push_back(haloScreenOf(*screen));
            }
        }
        return screens;
    };
    env.mainScreen = []() -> std::optional<HaloScreen> {
        // The screen under the pointer counts as the main one. The pointer can be at a spot that
        // no screen covers, and then the primary screen stands in; without that either, there is
        // no answer.
        const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen) {
            screen = QGuiApplication::primaryScreen();
        }
        if (!screen) {
            return std::nullopt;
        }
        return haloScreenOf(*screen);
    };
    env.followScreens = &haloFollowQtScreens;
    env.primaryGeometry = &haloPrimaryGeometry;
    env.compositorPresent = &HaloX11::compositorPresent;
    // The desktop's name is read once here, so the banner area stays the same for the life of this
    // environment.
    env.bannerArea = HaloBannerArea::forDesktop(qgetenv("XDG_CURRENT_DESKTOP").toStdString());
    // This one is installed on HaloMaterial itself, not in the returned environment, so calling
    // production has an effect beyond its result.
    HaloMaterial::setCompositorAbsentProbe(&HaloX11::compositorAbsent);
    env.cards = std::make_shared<HaloCardViewFactory>(HaloCardEnvironment::production());
    return env;
}

}  // namespace ruzovired
