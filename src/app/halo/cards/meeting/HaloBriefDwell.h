#pragma once

#include <memory>

#include <QtCore/QObject>

namespace ruzovired {

class HaloDelayScheduler;

// The meeting card's hover dwell: the brief opens once the pointer has rested on a card with a brief
// for 2.5 s and closes as soon as it leaves. Each report restarts the wait; a report while open
// with the pointer inside keeps it open. Announces each change of `isOpen`. Main thread only; the
// wait runs on the given one-shot timer, which the dwell cancels when it goes.
class HaloBriefDwell : public QObject {
    Q_OBJECT

  public:
    static constexpr double kDelaySeconds = 2.5;

    explicit HaloBriefDwell(std::shared_ptr<HaloDelayScheduler> scheduler, QObject* parent = nullptr);
    ~HaloBriefDwell() override;

    bool isOpen() const { return isOpen_; }
    bool isWaiting() const { return waiting_; }
    double delay() const { return kDelaySeconds; }
    // The pointer entered (`inside`) or left the card; `hasBrief` says whether it has a brief to open.
    void pointer(bool inside, bool hasBrief);

  signals:
    void isOpenChanged(bool isOpen);

  private:
    void setOpen(bool open);

    std::shared_ptr<HaloDelayScheduler> scheduler_;
    bool isOpen_ = false;
    bool waiting_ = false;
};

}  // namespace ruzovired
