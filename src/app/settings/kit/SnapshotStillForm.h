#pragma once

#include <QtCore/QString>
#include <QtCore/Qt>

class QEvent;
class QWidget;

namespace ruzovired {

// The form a settings control takes while a snapshot renders it, and back: still, it is a drawing
// that takes no clicks and no focus and has no name for assistive tools; live, it has the focus
// policy and accessible name it was made with. A value its control owns; main thread only.
class SnapshotStillForm {
  public:
    SnapshotStillForm(QString accessibleName, Qt::FocusPolicy liveFocus);

    // Whether the event can move a control into or out of a snapshot's rendering: it was shown, or
    // it moved to another parent.
    static bool mayChangeOn(const QEvent& event);

    // Puts `control` in the form its rendering asks for; true when the form changed.
    bool follow(QWidget& control);
    bool isStill() const { return still_; }
    const QString& accessibleName() const { return accessibleName_; }

  private:
    QString accessibleName_;
    Qt::FocusPolicy liveFocus_;
    bool still_ = false;
};

}  // namespace ruzovired
