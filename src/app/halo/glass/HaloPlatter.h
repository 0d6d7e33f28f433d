#pragma once

#include <memory>
#include <optional>

#include <QtGui/QImage>
#include <QtGui/QRegion>
#include <QtWidgets/QWidget>

#include "appearance/ColorScheme.h"
#include "halo/glass/GlassInputs.h"
#include "library/AdaptiveColor.h"

class QPainter;

namespace ruzovired {

// The background of every Halo card around its content: a solid platter (the opaque panel colour
// with a strong outline) when transparency is reduced or the look is solid, else the vibrancy
// platter (the panel colour, translucent by look but never below the opacity that keeps text legible
// over any desktop, opaque in snapshots, with a hairline). An optional tint washes the card at 0.16 and
// borders it at 0.6. Where its window is cut to a mask (no compositor blends its edge) it paints every
// pixel the mask lets through opaque. It is the lowest layer of its window: on screen its repaints
// replace the pixels beneath instead of blending over them. Follows its inputs while it exists; on
// screen it keeps its drawing until its look, size or mask changes. Main thread only.
class HaloPlatter : public QWidget {
    Q_OBJECT

  public:
    enum class Kind { solid, vibrancy };

    static constexpr double kCardRadius = 22;
    static constexpr double kPillRadius = 18;

    // Takes the content (it fills the platter); `reduceTransparency` fixes the value when given.
    HaloPlatter(std::unique_ptr<QWidget> content, double cornerRadius, std::optional<AdaptiveColor> tint = {},
                std::optional<bool> reduceTransparency = {}, QWidget* parent = nullptr);

    // Changes the tint in place (nothing: no tint).
    void setTint(std::optional<AdaptiveColor> tint);
    const std::optional<AdaptiveColor>& tint() const { return tint_; }

    Kind kind() const;
    // The opacity of the panel colour behind the content: the look's, raised to the legibility floor.
    double surfaceOpacity() const;
    // The opacity a translucent look alone gives the panel colour.
    static double lookOpacity(const GlassRendering& look);
    const GlassInputs& inputs() const { return inputs_; }

    // Everything the drawn platter depends on.
    struct Look {
        QSize size;
        qreal ratio = 1;
        ColorScheme scheme = ColorScheme::light;
        Kind kind = Kind::vibrancy;
        double opacity = 1;
        std::optional<AdaptiveColor> tint;
        // The part of the platter its window's mask lets through; empty when unmasked.
        QRegion masked;
        bool operator==(const Look&) const = default;
    };
    // The platter's look now.
    Look look() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    GlassRendering glass() const;
    void draw(QPainter& painter, const Look& look) const;

    double cornerRadius_;
    std::optional<AdaptiveColor> tint_;
    std::optional<bool> reduceTransparency_;
    GlassInputs inputs_;
    // The platter as last drawn, and for which look.
    QImage drawn_;
    std::optional<Look> drawnLook_;
};

}  // namespace ruzovired
