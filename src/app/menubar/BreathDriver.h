#pragma once

#include <functional>
#include <optional>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include "menubar/BreathVisibility.h"
#include "menubar/MenuBarIcon.h"

namespace ruzovired {

// Picks the breathing frame the tray shows: a 30 Hz timer runs only while a state breathes and
// the icon can be seen; `frameChanged` fires only when the index changes. While stopped the frame
// keeps its last value. The clock is injected. Main thread only.
class BreathDriver : public QObject {
    Q_OBJECT

  public:
    using Clock = std::function<MenuBarIcon::Instant()>;

    BreathDriver(BreathVisibility* visibility, Clock clock, QObject* parent = nullptr);

    int frame() const { return frame_; }
    bool timerRunning() const { return timer_.isActive(); }
    void setBreathingState(std::optional<MenuBarState> state);
    // Advances to the clock's frame, as each timer firing does.
    void tick();

  signals:
    void frameChanged(int frame);

  private:
    void syncTimer();
    void setFrame(int frame);

    QPointer<BreathVisibility> visibility_;
    Clock clock_;
    QTimer timer_;
    int frame_ = 0;
    std::optional<MenuBarState> breathingState_;
    bool isSeen_ = true;
};

}  // namespace ruzovired
