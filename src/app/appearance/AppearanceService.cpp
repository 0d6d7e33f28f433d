/*
 * Works out the colour scheme a widget draws in and keeps the portal's colour scheme and animation
 * settings current. followPortal subscribes to changes and then reads both keys without waiting;
 * replies and change signals meet in applyPortalValue, which unwraps the value and hands it to a
 * setter that acts only on a real change. Overrides for a widget are dynamic properties on the
 * widget itself, so they need no table here and go away with it.
 */
#include "appearance/AppearanceService.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusVariant>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace ruzovired {
namespace {

constexpr const char* kForcedSchemeProperty = "ai.brenvale.ruzovired.colorScheme";
constexpr const char* kSnapshotRenderingProperty = "ai.brenvale.ruzovired.snapshotRendering";
constexpr const char* kGlassBackdropBehindProperty = "ai.brenvale.ruzovired.glassBackdropIsBehind";

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");
const QString kInterfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString kAnimationsKey = QStringLiteral("enable-animations");

// The innermost value of a property set on the widget or an ancestor.
QVariant inheritedProperty(const QWidget* widget, const char* name) {
    // A null widget skips the loop and gives the invalid value. Only an invalid value counts as
    // unset, so false on a child still hides true on its parent.
    for (const QWidget* current = widget; current; current = current->parentWidget()) {
        const QVariant value = current->property(name);
        if (value.isValid()) {
            return value;
        }
    }
    return {};
}

// Unwraps the variants a portal reply nests (Read wraps the value twice).
QVariant unwrappedPortalValue(QVariant value) {
    // A plain value leaves on the first pass. A Read reply still holds one variant when it gets
    // here, so one pass unwraps it and the next one stops; the limit of four bounds the loop.
    for (int depth = 0; depth < 4; ++depth) {
        if (value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>()) {
            value = value.value<QDBusVariant>().variant();
        } else if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
            QDBusVariant inner;
            value.value<QDBusArgument>() >> inner;
            value = inner.variant();
        } else {
            break;
        }
    }
    return value;
}

}  // namespace

AppearanceService& AppearanceService::instance() {
    // Built on first use and destroyed after main returns, which is why followPortal ties the
    // release of the bus to aboutToQuit.
    static AppearanceService service;
    return service;
}

ColorScheme AppearanceService::scheme(const QWidget* widget) {
    const QVariant forced = inheritedProperty(widget, kForcedSchemeProperty);
    if (forced.isValid()) {
        // The property holds the enum as an int: 0 is light, and anything else reads as dark.
        return forced.toInt() == static_cast<int>(ColorScheme::light) ? ColorScheme::light
                                                                      : ColorScheme::dark;
    }
    const auto& service = instance();
    switch (service.applicationAppearance_) {
        case RuzoviredAppearance::light:
            return ColorScheme::light;
        case RuzoviredAppearance::dark:
            return ColorScheme::dark;
        case RuzoviredAppearance::system:
            break;
    }
    return service.desktopScheme();
}

void AppearanceService::forceScheme(QWidget* widget, std::optional<ColorScheme> scheme) {
    // Setting an invalid QVariant removes the dynamic property, so the lookup goes on to the
    // ancestors again. schemeChanged is not emitted here; it announces changes of the
    // application's or the portal's scheme.
    widget->setProperty(kForcedSchemeProperty, scheme ? QVariant(static_cast<int>(*scheme)) : QVariant());
    widget->update();
}

bool AppearanceService::isSnapshotRendering(const QWidget* widget) {
    // An invalid QVariant converts to false, which gives the default when no ancestor sets the
    // property.
    return inheritedProperty(widget, kSnapshotRenderingProperty).toBool();
}

void AppearanceService::setSnapshotRendering(QWidget* widget, bool value) {
    widget->setProperty(kSnapshotRenderingProperty, value);
}

bool AppearanceService::glassBackdropIsBehind(const QWidget* widget) {
    return inheritedProperty(widget, kGlassBackdropBehindProperty).toBool();
}

void AppearanceService::setGlassBackdropIsBehind(QWidget* widget, bool value) {
    widget->setProperty(kGlassBackdropBehindProperty, value);
}

void AppearanceService::setApplicationAppearance(RuzoviredAppearance appearance) {
    if (appearance == applicationAppearance_) {
        return;
    }
    applicationAppearance_ = appearance;
    repaintEverything();
}

ColorScheme AppearanceService::desktopScheme() const {
    if (portalScheme_) {
        return *portalScheme_;
    }
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // Lightness runs from 0 to 255, so 128 splits it in half: a window colour of #f0f0f0 has 240
    // and gives light, #202020 has 32 and gives dark.
    return window.lightness() >= 128 ? ColorScheme::light : ColorScheme::dark;
}

void AppearanceService::followPortal(const QDBusConnection& bus) {
    // Drops any earlier subscription and its values first. bus_ must be set before the reads
    // below, because readPortalWith dereferences it.
    stopFollowingPortal();
    bus_ = bus;
    // Subscribing before reading means a change made between the two steps is not missed. The slot
    // is matched by its text, so renaming portalSettingChanged or changing its parameter must be
    // repeated in both SLOT strings.
    bus_->connect(kPortalService, kPortalPath, kPortalInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(portalSettingChanged(QDBusMessage)));
    readPortal(kAppearanceNamespace, kColorSchemeKey);
    readPortal(kInterfaceNamespace, kAnimationsKey);
    // The service outlives the application object: let go of the bus while the bus still exists.
    if (auto* application = QCoreApplication::instance()) {
        // Following a second time would otherwise add a second connection. Qt can detect the
        // duplicate because the slot is a member function and not a lambda.
        connect(application, &QCoreApplication::aboutToQuit, this, &AppearanceService::stopFollowingPortal,
                Qt::UniqueConnection);
    }
}

void AppearanceService::stopFollowingPortal() {
    if (bus_) {
        bus_->disconnect(kPortalService, kPortalPath, kPortalInterface, QStringLiteral("SettingChanged"),
                         this, SLOT(portalSettingChanged(QDBusMessage)));
    }
    bus_.reset();
    // Outdated replies are recognised by this number: a read sent at generation 1 that is answered
    // after a stop finds 2 and is dropped, so it cannot bring back a value cleared below.
    ++portalGeneration_;
    setPortalScheme(std::nullopt);
    setReduceMotion(false);
}

void AppearanceService::readPortal(const QString& nameSpace, const QString& key) {
    readPortalWith(QStringLiteral("ReadOne"), nameSpace, key);
}

void AppearanceService::readPortalWith(const QString& method, const QString& nameSpace, const QString& key) {
    auto message = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInterface, method);
    message << nameSpace << key;
    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(message), this);
    // Copied into the lambda, so the reply is compared with the generation at sending time.
    const int generation = portalGeneration_;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, generation, method, nameSpace, key] {
                // Deferred because this runs inside the watcher's own signal, and placed before
                // the early return so that an outdated reply frees its watcher too.
                watcher->deleteLater();
                if (generation != portalGeneration_) {
                    return;
                }
                const QDBusPendingReply<QDBusVariant> reply = *watcher;
                // A failed ReadOne is tried once more as Read; a failed Read ends there and leaves
                // the current value standing.
                if (!reply.isError()) {
                    applyPortalValue(nameSpace, key, reply.value().variant());
                } else if (method == QStringLiteral("ReadOne")) {
                    // Portals older than version 2 have Read alone.
                    readPortalWith(QStringLiteral("Read"), nameSpace, key);
                }
            });
}

void AppearanceService::portalSettingChanged(const QDBusMessage& message) {
    const auto arguments = message.arguments();
    // The signal carries namespace, key and value; a message with another number of arguments is
    // ignored.
    if (arguments.size() == 3) {
        applyPortalValue(arguments[0].toString(), arguments[1].toString(), arguments[2]);
    }
}

void AppearanceService::applyPortalValue(const QString& nameSpace, const QString& key, const QVariant& raw) {
    const QVariant value = unwrappedPortalValue(raw);
    if (nameSpace == kAppearanceNamespace && key == kColorSchemeKey) {
        bool isNumber = false;
        // 1 gives dark and 2 gives light. 0, another number or a value that is no number clears
        // the preference, and desktopScheme goes back to the palette.
        const uint scheme = value.toUInt(&isNumber);
        if (isNumber && scheme == 1) {
            setPortalScheme(ColorScheme::dark);
        } else if (isNumber && scheme == 2) {
            setPortalScheme(ColorScheme::light);
        } else {
            setPortalScheme(std::nullopt);
        }
    } else if (nameSpace == kInterfaceNamespace && key == kAnimationsKey) {
        // Only a real boolean false turns reduced motion on; a value of another type turns it off.
        setReduceMotion(value.metaType() == QMetaType::fromType<bool>() && !value.toBool());
    }
}

void AppearanceService::setPortalScheme(std::optional<ColorScheme> scheme) {
    if (scheme == portalScheme_) {
        return;
    }
    portalScheme_ = scheme;
    repaintEverything();
}

void AppearanceService::setReduceMotion(bool reduce) {
    if (reduce == reduceMotion_) {
        return;
    }
    // Stored before the signal, so a slot that calls reduceMotion() sees the new value.
    reduceMotion_ = reduce;
    emit reduceMotionChanged(reduce);
}

void AppearanceService::repaintEverything() {
    // Callers store the new scheme first, so slots already read it. update() only schedules
    // painting, so the slots run before the widgets repaint.
    emit schemeChanged();
    // The cast fails without an application object or with one that has no widgets, and then only
    // the signal goes out.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        for (QWidget* widget : QApplication::allWidgets()) {
            widget->update();
        }
    }
}

}  // namespace ruzovired
