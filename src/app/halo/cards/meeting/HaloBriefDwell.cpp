/*
 * Opens the brief after an undisturbed wait and closes it at once, with both paths going through
 * setOpen.
 */
#include "halo/cards/meeting/HaloBriefDwell.h"

#include <QtCore/QPointer>

#include "halo/timing/HaloDelayScheduler.h"

namespace ruzovired {

HaloBriefDwell::HaloBriefDwell(std::shared_ptr<HaloDelayScheduler> scheduler, QObject* parent)
    : QObject(parent), scheduler_(std::move(scheduler)) {}

HaloBriefDwell::~HaloBriefDwell() {
    if (scheduler_) {
        scheduler_->cancel();
    }
}

void HaloBriefDwell::pointer(bool inside, bool hasBrief) {
    // waiting_ is set only when a scheduler exists, so no null check is needed.
    if (waiting_) {
        scheduler_->cancel();
        waiting_ = false;
    }
    if (inside && hasBrief) {
        if (isOpen_ || !scheduler_) {
            return;
        }
        waiting_ = true;
        scheduler_->schedule(kDelaySeconds, [weak = QPointer<HaloBriefDwell>(this)] {
            // Covers a dwell destroyed during the wait and a wait cancelled meanwhile.
            if (weak && weak->waiting_) {
                weak->waiting_ = false;
                weak->setOpen(true);
            }
        });
        return;
    }
    setOpen(false);
}

void HaloBriefDwell::setOpen(bool open) {
    if (open == isOpen_) {
        return;
    }
    // Stored before the signal, so slots calling isOpen see the new value.
    isOpen_ = open;
    emit isOpenChanged(open);
}

}  // namespace ruzovired
