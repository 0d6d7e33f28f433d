#pragma once

#include <array>
#include <functional>

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include "settings/RuzoviredAppearance.h"

class QLabel;

namespace ruzovired {

class AppearanceThumbnail;
class GlassPreview;
class GlassSlider;
class RuzoviredSettingsStore;
struct RuzoviredSettings;
class SettingsSwitch;

// The application's appearance (System, Light, Dark) and the glass look of its windows and
// recording panel: "Match my computer" or a level between Clear and Solid, previewed. Every choice is
// saved at once through the store; choosing an appearance then applies it. With transparency
// reduced the glass reads Solid and cannot be changed (what is stored stays). Shows the store's
// values again whenever they change. The store must outlive the pane. Main thread only; Qt ownership.
class AppearancePane final : public QWidget {
    Q_OBJECT

  public:
    struct Inputs {
        bool reduceTransparency = false;
        std::function<void(RuzoviredAppearance)> apply;
    };

    static inline const QString glassTitle = QStringLiteral("Glass");
    static QColor ringColor();

    AppearancePane(RuzoviredSettingsStore& store, Inputs inputs, QWidget* parent = nullptr);

    // The level the preview and the slider show: Solid with transparency reduced or while matching
    // the computer (the desktop lends no glass, so the window paints opaque), else the stored level.
    static double shownLevel(const RuzoviredSettings& settings, bool reduceTransparency);
    static bool glassControlsEnabled(const RuzoviredSettings& settings, bool reduceTransparency);

    AppearanceThumbnail& thumbnail(RuzoviredAppearance choice) const;
    SettingsSwitch& matchSwitch() const { return *match_; }
    GlassPreview& preview() const { return *preview_; }
    GlassSlider& slider() const { return *slider_; }
    // Nothing unless transparency is reduced.
    const QLabel* footnote() const { return footnote_; }

  private:
    QWidget* buildChoices();
    QWidget* buildMaterial();
    void choose(RuzoviredAppearance choice);
    void showStoredValues();

    RuzoviredSettingsStore& store_;
    Inputs inputs_;
    std::array<AppearanceThumbnail*, 3> thumbnails_{};
    SettingsSwitch* match_ = nullptr;
    GlassPreview* preview_ = nullptr;
    GlassSlider* slider_ = nullptr;
    QLabel* footnote_ = nullptr;
};

}  // namespace ruzovired
