#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include "menubar/StatusLabelSource.h"

namespace ruzovired {

class MenuBarModel;

// The label's facts read from the central model; `changed` follows every input the label reads. A
// model that is gone gives the plain clock, no rows and no recording. Main thread only.
class MenuBarModelLabelSource : public QObject, public StatusLabelSource {
    Q_OBJECT

  public:
    explicit MenuBarModelLabelSource(MenuBarModel& model);

    StatusItemLabel::Facts labelFacts(StatusItemLabel::Instant plainNow) const override;

  signals:
    void changed();

  private:
    QPointer<MenuBarModel> model_;
};

}  // namespace ruzovired
