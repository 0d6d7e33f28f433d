#pragma once

namespace ruzovired {

// What the hover machine asks of the Halo panel. Main thread only.
class HaloHoverSink {
  public:
    virtual ~HaloHoverSink() = default;

    // The recording pill is the surface on show.
    virtual bool showsRecording() const = 0;
    // The stop card stands over the pill (hover is ignored then).
    virtual bool showsStopStage() const = 0;
    // The published flags changed; `fadeSeconds` is the length of an animated content fade, 0 for
    // an immediate change.
    virtual void hoverFlagsChanged(bool isHovered, bool isHoverContentVisible, double fadeSeconds) = 0;
    // The pill's layout changed: fit the frame to it now and once more on the next turn.
    virtual void refitToContent(bool animate) = 0;
};

}  // namespace ruzovired
