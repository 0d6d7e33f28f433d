#pragma once

#include <QtCore/QEvent>
#include <QtCore/QObject>

namespace ruzovired {

// Counts the paint events the widgets it is installed on receive. Main thread only.
class PaintCounter final : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace ruzovired
