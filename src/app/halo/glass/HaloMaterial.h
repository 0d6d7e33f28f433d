#pragma once

#include <functional>
#include <optional>

#include <QtCore/QObject>

namespace ruzovired {

// The effective reduce-transparency value: the snapshot mode's override when set, else whether the
// display has no compositor (an injected probe; without one, transparency is never reduced). The
// override is written once before any view exists. Main thread only.
class HaloMaterial : public QObject {
    Q_OBJECT

  public:
    static std::optional<bool> reduceTransparencyOverride();
    static void setReduceTransparencyOverride(std::optional<bool> value);
    // True when no compositor draws translucent windows.
    static void setCompositorAbsentProbe(std::function<bool()> probe);

    static bool effectiveReduceTransparency();

    // The publisher of the effective value: emits it at every display-options change.
    static HaloMaterial& changes();
    // The display's options may have changed (a compositor came or went): publishes the value.
    static void displayOptionsChanged();

  signals:
    void reduceTransparencyChanged(bool reduce);

  private:
    HaloMaterial() = default;
};

}  // namespace ruzovired
