#pragma once

namespace ruzovired {

// The application's one glass look, from the "Match my Mac" switch and the glass level. A plain
// value: two tinted looks are equal only with equal opacities.
class GlassRendering {
  public:
    enum class Kind { tinted, systemDefault, clear, solid };

    static constexpr double kClearBelow = 0.15;
    static constexpr double kSolidFrom = 0.95;

    // Matching on gives systemDefault; else solid from 0.95, clear below 0.15, tinted between.
    GlassRendering(bool matchesMac, double level);

    static GlassRendering tinted(double opacity) { return GlassRendering(Kind::tinted, opacity); }
    static GlassRendering systemDefault() { return GlassRendering(Kind::systemDefault, 0); }
    static GlassRendering clear() { return GlassRendering(Kind::clear, 0); }
    static GlassRendering solid() { return GlassRendering(Kind::solid, 0); }

    Kind kind() const { return kind_; }
    // The stored level of a tinted look; 0 for the others.
    double opacity() const { return opacity_; }
    // The window shows what lies behind it: tinted or clear.
    bool isTranslucent() const { return kind_ == Kind::tinted || kind_ == Kind::clear; }

    bool operator==(const GlassRendering&) const = default;

  private:
    GlassRendering(Kind kind, double opacity) : kind_(kind), opacity_(opacity) {}

    Kind kind_;
    double opacity_;
};

}  // namespace ruzovired
