#pragma once

#include <optional>

#include <QtWidgets/QWidget>

#include "halo/glass/GlassInputs.h"
#include "library/AdaptiveColor.h"

namespace ruzovired {

// The backdrop behind a window's or a panel's content: the surface colour at an opacity the glass
// look gives (a translucent look never below the opacity that keeps the kit's text legible over any
// desktop), over a vibrancy layer that draws nothing here (no blur exists on this desktop). A
// caller may fix the look or the reduce value; otherwise it follows the stored inputs (in snapshots
// the look is systemDefault and reduce is off). Main thread only.
class OrvikGlassBackdrop : public QWidget {
    Q_OBJECT

  public:
    // What the backdrop shows under the systemDefault look.
    enum class Base { opaqueSurface, materialOnly };

    struct Layers {
        bool vibrancy = false;
        double surfaceOpacity = 0;
        bool operator==(const Layers&) const = default;
    };

    OrvikGlassBackdrop(AdaptiveColor surface, Base base, std::optional<GlassRendering> rendering = {},
                       std::optional<bool> reduceTransparency = {}, QWidget* parent = nullptr);

    Layers layers() const;
    // Fixes another look (nothing: follow the stored inputs again) and redraws.
    void setRendering(std::optional<GlassRendering> rendering);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    AdaptiveColor surface_;
    Base base_;
    std::optional<GlassRendering> rendering_;
    std::optional<bool> reduceTransparency_;
    GlassInputs inputs_;
};

}  // namespace ruzovired
