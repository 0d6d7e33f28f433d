#pragma once

#include <optional>

#include <QtCore/QObject>
#include <QtCore/QVariant>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include "appearance/ColorScheme.h"
#include "settings/RuzoviredAppearance.h"

class QWidget;
class QDBusPendingCallWatcher;

namespace ruzovired {

// Which colour scheme each widget draws in, and the desktop settings the views follow. A scheme
// forced on a widget or an ancestor wins (the innermost); else the application's appearance when
// light or dark; else the desktop's: the portal's "color-scheme" (followed through
// SettingChanged), without a preference or a portal the lightness of the application palette.
// Reduce motion is the portal's GNOME "enable-animations" false, off without it. A change repaints
// every widget. `isSnapshotRendering` and `glassBackdropIsBehind` are read up the ancestors the
// same way, false by default. Main thread only.
class AppearanceService : public QObject {
    Q_OBJECT

  public:
    static AppearanceService& instance();

    static ColorScheme scheme(const QWidget* widget);
    static bool drawsLight(const QWidget* widget) { return scheme(widget) == ColorScheme::light; }
    // Forces (or, with nothing, releases) a scheme on a widget and its descendants.
    static void forceScheme(QWidget* widget, std::optional<ColorScheme> scheme);

    static bool isSnapshotRendering(const QWidget* widget);
    static void setSnapshotRendering(QWidget* widget, bool value);
    static bool glassBackdropIsBehind(const QWidget* widget);
    static void setGlassBackdropIsBehind(QWidget* widget, bool value);

    // The process renders snapshots: glass views neither read nor watch the preferences.
    bool isSnapshotProcess() const { return snapshotProcess_; }
    void setSnapshotProcess(bool value) { snapshotProcess_ = value; }

    RuzoviredAppearance applicationAppearance() const { return applicationAppearance_; }
    void setApplicationAppearance(RuzoviredAppearance appearance);
    ColorScheme desktopScheme() const;
    bool reduceMotion() const { return reduceMotion_; }

    // Reads and follows the desktop portal's settings on this bus (the session bus in the
    // application). Replies arrive on the event loop; until then the palette's lightness holds.
    void followPortal(const QDBusConnection& bus);
    // Forgets the portal (the snapshot mode's fixed palette, tests).
    void stopFollowingPortal();

  signals:
    void schemeChanged();
    void reduceMotionChanged(bool reduce);

  private slots:
    void portalSettingChanged(const QDBusMessage& message);

  private:
    AppearanceService() = default;

    void readPortal(const QString& nameSpace, const QString& key);
    void readPortalWith(const QString& method, const QString& nameSpace, const QString& key);
    void applyPortalValue(const QString& nameSpace, const QString& key, const QVariant& value);
    void setPortalScheme(std::optional<ColorScheme> scheme);
    void setReduceMotion(bool reduce);
    void repaintEverything();

    RuzoviredAppearance applicationAppearance_ = RuzoviredAppearance::system;
    std::optional<ColorScheme> portalScheme_;
    bool reduceMotion_ = false;
    bool snapshotProcess_ = false;
    std::optional<QDBusConnection> bus_;
    // Bumped when the bus changes, so replies of an earlier bus are ignored.
    int portalGeneration_ = 0;
};

}  // namespace ruzovired
