/*
 * Compares whether a snapshot is rendering the control with the form last applied, and rewrites
 * mouse handling, focus policy and accessible name together only on a change. The form starts out
 * live, so the control's constructor must set the live values itself.
 */
#include "settings/kit/SnapshotStillForm.h"

#include <utility>

#include <QtCore/QEvent>
#include <QtWidgets/QWidget>

#include "appearance/AppearanceService.h"

namespace ruzovired {

SnapshotStillForm::SnapshotStillForm(QString accessibleName, Qt::FocusPolicy liveFocus)
    : accessibleName_(std::move(accessibleName)), liveFocus_(liveFocus) {}

bool SnapshotStillForm::mayChangeOn(const QEvent& event) {
    return event.type() == QEvent::Show || event.type() == QEvent::ParentChange;
}

bool SnapshotStillForm::follow(QWidget& control) {
    const bool still = AppearanceService::isSnapshotRendering(&control);
    if (still == still_) {
        return false;
    }
    still_ = still;
    control.setAttribute(Qt::WA_TransparentForMouseEvents, still);
    control.setFocusPolicy(still ? Qt::NoFocus : liveFocus_);
    control.setAccessibleName(still ? QString() : accessibleName_);
    return true;
}

}  // namespace ruzovired
