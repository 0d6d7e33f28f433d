#pragma once

namespace ruzovired {

// How strong the glass look is, always within 0...1: every value that goes in is clamped, and one
// that is not finite becomes the middle, 0.5.
class GlassLevel {
  public:
    static constexpr double kDefault = 0.5;

    GlassLevel() = default;
    explicit GlassLevel(double level) : level_(clamped(level)) {}
    GlassLevel& operator=(double level) {
        level_ = clamped(level);
        return *this;
    }

    operator double() const { return level_; }
    double value() const { return level_; }

    bool operator==(const GlassLevel&) const = default;

    static double clamped(double level);

  private:
    double level_ = kDefault;
};

}  // namespace ruzovired
