#pragma once

namespace ruzovired {

// What a level meter shows for one channel.
class ChannelReading {
  public:
    enum class Kind {
        level,        // a measurable level: the raw peak
        unavailable,  // the channel is not being captured
        silent,       // captured, but below the silence floor
    };

    static ChannelReading level(float peak) { return ChannelReading(Kind::level, peak); }
    static ChannelReading unavailable() { return ChannelReading(Kind::unavailable, 0); }
    static ChannelReading silent() { return ChannelReading(Kind::silent, 0); }

    Kind kind() const { return kind_; }
    // The peak of a level reading; 0 for the others.
    float peak() const { return peak_; }

    bool operator==(const ChannelReading&) const = default;

  private:
    ChannelReading(Kind kind, float peak) : kind_(kind), peak_(peak) {}

    Kind kind_;
    float peak_;
};

// One reading per channel.
struct VUMeterReadings {
    ChannelReading me = ChannelReading::unavailable();
    ChannelReading them = ChannelReading::unavailable();

    bool operator==(const VUMeterReadings&) const = default;
};

}  // namespace ruzovired
