#pragma once

#include <functional>

#include <QtCore/QObject>
#include <QtCore/QTimer>

namespace ruzovired {

// Follows whether a compositing manager draws the desktop, which can start or stop while the Halo
// shows: while running it asks the probe once a second and calls `onChange` with each new answer.
// The probe and the handler are given at construction, so neither can be missing. Main thread only.
class HaloCompositorWatch : public QObject {
    Q_OBJECT

  public:
    static constexpr int kIntervalMilliseconds = 1000;

    HaloCompositorWatch(std::function<bool()> probe, std::function<void(bool)> onChange,
                        QObject* parent = nullptr);

    // Asks the probe now; keeps asking until stopped. Returns the answer.
    bool start();
    void stop();
    // Asks the probe now and reports a changed answer.
    void check();
    bool present() const { return present_; }
    bool isRunning() const { return timer_.isActive(); }

  private:
    std::function<bool()> probe_;
    std::function<void(bool)> onChange_;
    QTimer timer_;
    bool present_ = false;
    bool known_ = false;
};

}  // namespace ruzovired
